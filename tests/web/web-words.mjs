// The page's own words by the browser's language: Japanese by default and for Japanese,
// English for English (Chromium's --lang, and navigator.languages as a page sees them); the
// game's screens stay as they are.  Every word of the table is there in both languages.
//
//   node web-words.mjs PAGE_DIR WORK_DIR CHROMIUM   (WORK_DIR as web-check.sh makes it)
import fs from 'node:fs';
import path from 'node:path';
import { launch, serve, waitText } from './harness.mjs';
import { check, failures } from './checks.mjs';

const [pageDir, work, chromium] = process.argv.slice(2);
const { server, url } = await serve(pageDir);
const words = (page) => page.evaluate(() => ({
  lang: document.documentElement.lang,
  // (the buttons that show words; the small screen's ☰ shows a sign and is named by its label)
  buttons: Array.from(document.querySelectorAll('#bar button[data-words]'), (b) => b.textContent),
  menu: document.getElementById('key-menu') && document.getElementById('key-menu').getAttribute('aria-label'),
  again: document.getElementById('again').textContent,
  keys: document.getElementById('keys').getAttribute('aria-label'),
  notice: document.getElementById('notice').textContent,
  missing: Object.entries(korvaWords.table).filter(([, e]) => korvaWords.languages.some((l) => typeof e[l] !== 'string')).map(([k]) => k),
}));
const japanese = ['全画面', '画面写真', '音を消す', 'クイズを読み込む', 'クイズ (.KVQ) を保存', 'プレーヤーファイルを保存', 'プレーヤーファイルを読み込む'];
const english = ['Fullscreen', 'Screenshot', 'Sound off', 'Load quiz', 'Download quiz (.KVQ)', 'Download player file', 'Load player file'];

let browser, page;
try {
  // [Chromium's --lang, navigator.languages given to the page (none: the browser's own), words]
  for (const [lang, languages, expected, what] of [
    ['ja', null, 'ja', 'Chromium in Japanese'],
    ['en-US', null, 'en', 'Chromium in English'],
    ['en-US', ['fr-FR', 'de'], 'ja', 'a browser in neither language: Japanese'],
    ['ja', ['en-GB', 'ja'], 'en', 'English first in navigator.languages'],
  ]) {
    const profile = path.join(work, 'profile-' + lang + (languages ? '-' + languages.join('-') : ''));
    // (Headless on Linux, --lang alone leaves navigator.languages English; --accept-lang sets it.)
    browser = await launch(chromium, profile, ['--lang=' + lang, '--accept-lang=' + lang]);
    page = await browser.newPage();
    if (languages) {
      await page.evaluateOnNewDocument((list) => {
        Object.defineProperty(navigator, 'languages', { get: () => list });
        Object.defineProperty(navigator, 'language', { get: () => list[0] });
      }, languages);
    }
    await page.setViewport({ width: 1400, height: 900 });
    await page.goto(url + '?quiz=missing.KVQ');  // a notice of the page's own as well
    const screen = await waitText(page, 'データが見つかりません。');
    await page.waitForSelector('#again', { visible: true, timeout: 10000 });
    const seen = await words(page);
    const want = expected === 'ja' ? japanese : english;
    const notice = expected === 'ja' ? /を読み込めませんでした/ : /could not be fetched/;
    check(seen.lang === expected && JSON.stringify(seen.buttons) === JSON.stringify(want) &&
          seen.again === (expected === 'ja' ? 'もう一度始める' : 'Start again') &&
          seen.keys === (expected === 'ja' ? 'キーボード' : 'keyboard') && notice.test(seen.notice) &&
          (seen.menu === null || seen.menu === (expected === 'ja' ? 'メニュー' : 'Menu')),
          `${what}: the page's words are ${expected === 'ja' ? 'Japanese' : 'English'}`, JSON.stringify(seen, null, 1));
    check(screen.includes('データが見つかりません。'), `${what}: the game's own screen is unchanged`);
    if (!languages) {
      check(seen.missing.length === 0, `every word of the table is there in both languages (${lang})`, seen.missing.join());
      await page.screenshot({ path: path.join(work, `words-${expected}.png`) });
    }
    await browser.close();
    browser = null;
  }
} catch (e) {
  check(false, 'the test ran to its end', e.stack || String(e));
  if (page) await page.screenshot({ path: path.join(work, 'failure.png') }).catch(() => {});
} finally {
  if (browser) await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
