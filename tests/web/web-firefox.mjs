// The web page in Firefox ESR (headless), driven over WebDriver BiDi: start, register a player,
// a whole game, the ranking, and after a reload the player and the ranking kept.
//
//   node web-firefox.mjs PAGE_DIR WORK_DIR FIREFOX
//
// WORK_DIR holds the test quiz (QUIZ.KVQ: the right choice says "せいかい").
//
// What Firefox cannot be driven to do here: input-method events.  WebDriver BiDi has no
// composition (Chromium's DevTools protocol has Input.imeSetComposition, which web-test.mjs
// uses); the name is typed as characters instead, each reaching the page as committed text.
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve, screen, sleep, waitFor, waitText } from './harness.mjs';
import { check, failures, press, choices } from './checks.mjs';

const [pageDir, work, firefox] = process.argv.slice(2);

const { server, url } = await serve(pageDir);
const profile = path.join(work, 'firefox-profile');
fs.mkdirSync(profile, { recursive: true });
const browser = await puppeteer.launch({
  browser: 'firefox',
  executablePath: firefox,
  headless: true,
  userDataDir: profile,
  extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.volume_scale': '0.0' },
});

async function loadQuiz(page) {
  const input = await page.$('#quiz-file');
  await input.uploadFile(path.join(work, 'QUIZ.KVQ'));
}
const asking = (text) => { const rows = choices(text); return rows.length >= 3 && rows.some((r) => r.cursor); };

// The ranking's first page and the personal data, from the main menu and back.
async function records(page) {
  const step = async (needle, ...keys) => {
    const text = await waitText(page, needle);
    await sleep(300);
    await press(page, ...keys);
    return text;
  };
  await step('終了する', 'ArrowDown', 'Enter');
  const first = await step('AnyKey：次へ', ' ');
  await step('AnyKey：戻る', ' ');
  await step('終了する', 'ArrowDown', 'ArrowDown', 'Enter');
  await step('誰のデータを見ますか', 'Enter');
  const personal = await step('AnyKey', ' ');
  await step('誰のデータを見ますか', 'ArrowUp', 'Enter');
  await waitText(page, '終了する');
  return { ranking: first, personal };
}

let page;
try {
  page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(url);
  await waitText(page, '新しく作成しますか', 60);
  await page.keyboard.type('y');
  await press(page, 'Enter');
  await waitText(page, '終了する');
  check(true, 'the page starts in Firefox and answers the start-up question');
  const scale = await page.evaluate(() => document.getElementById('screen').style.width);
  check(scale === '1280px', 'the desktop layout: the picture at twice its size in a 1400 x 900 page', scale);

  // ---- The test quiz; a player registered -------------------------------------------------------
  await loadQuiz(page);
  await waitText(page, '新しく作成しますか');
  await page.keyboard.type('y');
  await press(page, 'Enter');
  await waitText(page, '終了する');
  await sleep(300);
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
  await waitText(page, '入力して下さい');
  await sleep(300);
  await page.keyboard.type('はなこ');  // characters, not composed: see above
  await waitText(page, 'はなこ', 5);
  await press(page, 'Enter');
  await waitText(page, '登録しました');
  await waitText(page, '終了する');
  check(true, 'a player registered with a Japanese name typed as text');
  console.log('not driven in Firefox: a name composed through an input method (WebDriver BiDi has no input-method events)');

  // ---- A whole game: two right, then wrong ------------------------------------------------------
  await sleep(300);
  await press(page, 'Enter');
  await waitText(page, 'あなたの名前を選んで下さい');
  await sleep(300);
  await press(page, 'Enter');
  let answered = 0;
  for (let guard = 0; guard < 200; guard++) {
    const text = await waitFor(page, (t) => asking(t) || t.includes('ゲームオーバー') ||
        t.includes('なにかキーを押して下さい') || t.includes('ジャンルを選んで下さい'), 'a question', 60);
    if (text.includes('ゲームオーバー')) break;
    if (text.includes('なにかキーを押して下さい')) { await press(page, ' '); await sleep(500); continue; }
    if (text.includes('ジャンルを選んで下さい') && !asking(text)) { await press(page, 'Enter'); await sleep(500); continue; }
    const rows = choices(text);
    const at = rows.findIndex((r) => r.cursor);
    const right = rows.findIndex((r) => r.right);
    if (answered < 2) for (let i = at; i !== right; i = (i + 1) % rows.length) await press(page, 'ArrowDown');
    else if (at === right) await press(page, 'ArrowDown');
    await press(page, 'Enter');
    answered++;
    await waitFor(page, (t) => !asking(t), 'the answer taken', 10);
  }
  await waitText(page, '終了する', 120);
  check(true, `a whole game in Firefox (${answered} questions answered)`);
  const before = await records(page);
  check(before.ranking.includes('はなこ'), 'the game is in the ranking', before.ranking);
  check(/ゲーム回数[　 ]+１回/.test(before.personal), 'the personal data count the game', before.personal);

  // ---- Reloaded: kept in IndexedDB ----------------------------------------------------------------
  await page.evaluate(() => korvaPage.flushed());
  await page.reload();
  await waitText(page, '終了する', 60);
  await loadQuiz(page);
  await sleep(300);
  await waitText(page, '終了する');
  await sleep(300);
  const after = await records(page);
  check(after.ranking === before.ranking, 'after a reload the ranking is the same', after.ranking);
  check(after.personal === before.personal, 'after a reload the player and the personal data are the same', after.personal);
  check(errors.length === 0, 'no errors on the page', errors.join('\n'));
} catch (e) {
  check(false, 'the Firefox test ran to its end', e.stack || String(e));
  if (page) await page.screenshot({ path: path.join(work, 'failure.png') }).catch(() => {});
} finally {
  await browser.close().catch(() => {});
  server.close();
}
process.exit(failures ? 1 : 0);
