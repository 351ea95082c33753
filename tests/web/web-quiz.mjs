// Quiz sources and quizzes by address in the page: a source built in the page as kvq builds
// it (its warnings listed, its errors shown instead of a game), the built quiz downloaded,
// and ?quiz=URL with a source, a quiz data file, a missing, a damaged and a refused one.
//
//   node web-quiz.mjs PAGE_DIR WORK_DIR CHROMIUM   (WORK_DIR as web-check.sh makes it)
import fs from 'node:fs';
import path from 'node:path';
import { launch, serve, screen, sleep, waitFor, waitText } from './harness.mjs';
import { check, createPlayerFile, failures, fileBytes, pick, site, watch } from './checks.mjs';

const [pageDir, work, chromium] = process.argv.slice(2);
const dir = site(pageDir, work, 'site', ['quiz.tsv', 'QUIZ.KVQ', 'BROKEN.KVQ', 'bad.tsv']);
const { server, url } = await serve(dir);
// Another site: one that allows the page to read its quiz (CORS), one that does not.
const open = site(pageDir, work, 'open', ['QUIZ.KVQ']);
const other = await serve(open, { headers: { 'Access-Control-Allow-Origin': '*' } });
const closed = await serve(open);
const browser = await launch(chromium, path.join(work, 'profile'));
const quizBytes = fs.readFileSync(path.join(work, 'QUIZ.KVQ'));
const same = (bytes) => bytes !== null && Buffer.compare(Buffer.from(bytes), quizBytes) === 0;
// kvq's own messages: "quiz.tsv:LINE: warning: TEXT" (or "quiz.tsv: ..." for the whole file).
const kvqMessages = (log) => fs.readFileSync(path.join(work, log), 'utf8').trim().split('\n').map((line) => {
  const m = /^[^:]+:(?:(\d+):)? (warning: )?(.*)$/.exec(line);
  return { line: m[1] ? Number(m[1]) : 0, warning: Boolean(m[2]), text: m[3] };
});
const listed = (page) => page.evaluate(() => ({
  shown: !document.getElementById('messages').hidden,
  errors: document.getElementById('messages').className === 'errors',
  items: Array.from(document.querySelectorAll('#messages li'), (li) => li.textContent),
  built: Module.korvaData.lastBuild,
}));

let page;
try {
  page = await browser.newPage();
  const errors = watch(page);
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(url);
  await createPlayerFile(page);

  // ---- A source with an error: listed, and the game goes on ------------------------------
  await pick(page, '#load-quiz', path.join(dir, 'bad.tsv'));
  await page.waitForSelector('#messages:not([hidden])', { timeout: 10000 });
  const bad = await listed(page);
  const badExpected = kvqMessages('bad.log').filter((m) => !m.warning);
  check(bad.errors && bad.items.length === badExpected.length &&
        bad.items.every((item, i) => item.includes(String(badExpected[i].line)) && item.endsWith(badExpected[i].text)),
        'a source with an error lists kvq\'s errors by line', JSON.stringify({ bad, badExpected }, null, 1));
  await sleep(500);
  check((await screen(page)).includes('終了する') && await page.evaluate(() => korvaPage.state === 'running'),
        'a source with an error starts no game: the one running goes on');

  // ---- A source with warnings: built as kvq builds it, listed, played, downloaded --------
  await pick(page, '#load-quiz', path.join(dir, 'quiz.tsv'));
  await createPlayerFile(page);  // its own player file, KORVAWEB.DAT
  const good = await listed(page);
  const expected = kvqMessages('kvq.log');
  check(good.shown && !good.errors && JSON.stringify(good.built.messages) === JSON.stringify(expected),
        `the source's ${expected.length} warnings are kvq's, line by line`, JSON.stringify(good.built.messages.slice(0, 3)));
  check(good.items.length === expected.length && good.items.every((item, i) => item.endsWith(expected[i].text)),
        'the list shows every warning with its line', good.items.slice(0, 3).join('\n'));
  check(same(await fileBytes(page, '/korva/QDATA.KVQ')), 'the quiz built in the page is kvq build\'s, byte for byte');
  check(await page.evaluate(() => FS.analyzePath('/korva/KORVAWEB.DAT').exists), 'the built quiz keeps its players in the file its header names');
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#save-quiz');
  const saved = path.join(downloads, 'quiz.KVQ');
  for (let i = 0; i < 50 && !fs.existsSync(saved); i++) await sleep(100);
  check(fs.existsSync(saved) && Buffer.compare(fs.readFileSync(saved), quizBytes) === 0,
        'the built quiz downloads as quiz.KVQ, the bytes of kvq build');
  check(errors.length === 0, 'no errors on the page', errors.join('\n'));
  await page.close();

  // ---- Quizzes by address ------------------------------------------------------------------
  const visit = async (query) => {
    const p = await browser.newPage();
    await p.setViewport({ width: 1400, height: 900 });
    await p.goto(url + query);
    return p;
  };
  const ended = (p) => p.waitForSelector('#again', { visible: true, timeout: 20000 });
  const noticeText = (p) => p.$eval('#notice', (n) => (n.hidden ? '' : n.textContent));

  page = await visit('?quiz=quiz.tsv');  // a source beside the page
  await waitText(page, '終了する');       // its players are those kept for KORVAWEB.DAT
  check(same(await fileBytes(page, '/korva/QDATA.KVQ')) && (await page.$$('#messages li')).length === expected.length,
        '?quiz= with a source builds it, lists its warnings, and plays it on its own player file');
  await page.close();

  page = await visit('?quiz=' + encodeURIComponent(other.url.replace('index.html', 'QUIZ.KVQ')));
  await waitText(page, '終了する');
  check(same(await fileBytes(page, '/korva/QDATA.KVQ')) && await page.$eval('#messages', (m) => m.hidden),
        '?quiz= with a quiz data file of a site that allows it');
  await page.close();

  for (const [query, text, what] of [
    ['?quiz=missing.KVQ', 'データが見つかりません。', 'a missing file: fatal error 1'],
    ['?quiz=BROKEN.KVQ', '指定のデータがクイズデータではありません。', 'a damaged file: fatal error 3'],
    ['?quiz=bad.tsv', 'データが見つかりません。', 'a source with errors: its errors listed, no quiz'],
    ['?quiz=' + encodeURIComponent(closed.url.replace('index.html', 'QUIZ.KVQ')), 'データが見つかりません。', 'a site that does not allow it'],
    ['?quiz=' + encodeURIComponent('javascript:alert(1)'), 'データが見つかりません。', 'an address that is not http or https'],
  ]) {
    const dialogs = [];
    page = await browser.newPage();
    page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
    await page.setViewport({ width: 1400, height: 900 });
    await page.goto(url + query);
    const shown = await waitText(page, text, 20);
    await ended(page);
    const note = await noticeText(page);
    const listedErrors = await page.$$eval('#messages li', (items) => items.length);
    // (A damaged file is the program's to explain; the page adds nothing.)
    const explained = query.includes('bad.tsv') ? listedErrors > 0 : query.includes('BROKEN') ? note === '' : note.length > 0;
    const quizFile = await fileBytes(page, '/korva/QDATA.KVQ');
    check(explained && dialogs.length === 0 && (quizFile !== null) === query.includes('BROKEN'),
          `?quiz= ${what}, and the page says why where the program cannot`, shown + '\n' + note);
    await page.close();
  }
} catch (e) {
  check(false, 'the test ran to its end', e.stack || String(e));
  if (page) await page.screenshot({ path: path.join(work, 'failure.png') }).catch(() => {});
} finally {
  await browser.close();
  server.close();
  other.server.close();
  closed.server.close();
}
process.exit(failures ? 1 : 0);
