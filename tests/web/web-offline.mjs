// The page installed and played without the network: its manifest, its service worker, a
// reload and a game with the server gone (and the browser offline), and a new version that
// replaces the old one at the next start.
//
//   node web-offline.mjs PAGE_DIR WORK_DIR CHROMIUM   (WORK_DIR as web-check.sh makes it)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, serve, screen, sleep, waitFor, waitText } from './harness.mjs';
import { check, createPlayerFile, failures, press, register } from './checks.mjs';

const [pageDir, work, chromium] = process.argv.slice(2);
// A copy of the page (a new version is made in it later) with the test quiz beside it.
const dir = path.join(work, 'site');
fs.cpSync(pageDir, dir, { recursive: true, dereference: true });
fs.copyFileSync(path.join(work, 'QUIZ.KVQ'), path.join(dir, 'QUIZ.KVQ'));
let { server, url } = await serve(dir);
const port = server.address().port;
const stop = async () => { server.closeAllConnections(); await new Promise((resolve) => server.close(resolve)); };
const browser = await launch(chromium, path.join(work, 'profile'));
const cacheNames = (page) => page.evaluate(() => caches.keys());

// The rows of a question's choices (the test quiz's right one says "せいかい") and its cursor.
function choices(text) {
  return text.split('\n').map((row) => /(はずれ[１-４]|せいかい)$/.exec(row)).filter((m) => m)
    .map((m) => ({ right: m[1] === 'せいかい', cursor: /[->]/.test(m.input.slice(m.index - 4, m.index)) }));
}

let page;
try {
  page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const cdp = await page.createCDPSession();
  await page.goto(url + '?quiz=QUIZ.KVQ');
  await createPlayerFile(page);
  await register(page, 'はなこ');
  await waitText(page, '終了する');

  // ---- Installable: the manifest, its icons, the service worker in control ----------------
  const manifest = await cdp.send('Page.getAppManifest');
  const parsed = JSON.parse(manifest.data || '{}');
  check(manifest.errors.length === 0 && parsed.display === 'standalone' && parsed.theme_color &&
        parsed.icons.some((i) => i.sizes === '256x256'), 'the page has a web app manifest with the game\'s icons',
        JSON.stringify(manifest.errors));
  const installable = await cdp.send('Page.getInstallabilityErrors').catch((e) => ({ installabilityErrors: [{ errorId: String(e) }] }));
  check(installable.installabilityErrors.length === 0, 'Chromium finds the page installable', JSON.stringify(installable));
  await page.evaluate(() => korvaOffline.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const firstCaches = await cacheNames(page);
  check(firstCaches.length === 1 && /^korva-[0-9a-f]{16}$/.test(firstCaches[0]), 'the service worker keeps the page in one cache named by its files', firstCaches.join());
  await page.evaluate(() => korvaPage.flushed());

  // ---- The network gone: the page starts, the quiz is there, a game plays -----------------
  await stop();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.reload();
  await waitText(page, '終了する', 30);  // the quiz from the cache, its players from IndexedDB
  await sleep(300);
  await press(page, 'Enter');
  await waitText(page, 'あなたの名前を選んで下さい');
  await press(page, 'Enter');
  let text = await waitFor(page, (t) => t.includes('ジャンルを選んで下さい') || choices(t).length === 5, 'a genre or a question', 60);
  if (!(choices(text).length === 5)) {
    await sleep(500);
    await press(page, 'Enter');
    text = await waitFor(page, (t) => choices(t).length === 5 && choices(t).some((c) => c.cursor), 'a question', 60);
  }
  const rows = choices(text);
  const at = rows.findIndex((r) => r.cursor), right = rows.findIndex((r) => r.right);
  for (let i = at; i !== right; i = (i + 1) % 5) await press(page, 'ArrowDown');
  await press(page, 'Enter');
  const after = await waitFor(page, (t) => choices(t).length !== 5 || !choices(t).some((c) => c.cursor), 'the answer taken', 10);
  // (No server is there: every file came from the service worker's cache.)
  check(true, 'offline, after a reload, the page starts on the cached quiz and a question is answered');
  if (process.env.KORVA_WEB_TEST_DEBUG) console.log(after);
  await page.screenshot({ path: path.join(work, 'offline.png') });
  await page.close();

  // ---- A new version: replaces the old one at the next start --------------------------------
  const index = path.join(dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>KORVA</title>', '<title>KORVA (new)</title>'));
  const files = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/'\.\/[^']+'/g).map((f) => f.slice(3, -1));
  execFileSync('cmake', [`-DTEMPLATE=${path.resolve('../../src/frontend/web/sw.js')}`, `-DDIR=${dir}`, `-DFILES=${files.join(';')}`,
    '-P', path.resolve('../../src/frontend/web/make-sw.cmake')]);
  ({ server, url } = await serve(dir, { port }));
  page = await browser.newPage();
  await page.goto(url + '?quiz=QUIZ.KVQ');
  const oldTitle = await page.title();
  await page.waitForFunction((old) => caches.keys().then((k) => k.length === 1 && k[0] !== old), { timeout: 30000 }, firstCaches[0]);
  await page.reload();
  const newTitle = await page.title();
  await waitText(page, '終了する', 30);
  const lastCaches = await cacheNames(page);
  check(oldTitle === 'KORVA' && newTitle === 'KORVA (new)' && lastCaches.length === 1 && lastCaches[0] !== firstCaches[0],
        'a new version of the page replaces the old one (and its cache) at the next start', `${oldTitle} / ${newTitle} / ${lastCaches}`);
} catch (e) {
  check(false, 'the test ran to its end', e.stack || String(e));
  if (page) await page.screenshot({ path: path.join(work, 'failure.png') }).catch(() => {});
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
