// The player file in the page: a loaded file is checked, asked about and can be undone once;
// the browser's storage failing under a save (its site data cleared while the page is open)
// is a failed save with the program's own message, the page's notice, and the game going on.
//
//   node web-storage.mjs PAGE_DIR WORK_DIR CHROMIUM   (WORK_DIR as web-check.sh makes it)
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { launch, serve, sleep, waitText } from './harness.mjs';
import { check, createPlayerFile, failures, fileBytes, pick, playerNames, register, watch } from './checks.mjs';

const [pageDir, work, chromium] = process.argv.slice(2);
const { server, url } = await serve(pageDir);
const browser = await launch(chromium, path.join(work, 'profile'));
const PLAYERS = '/korva/KORVAPLY.DAT';
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);

let page;
try {
  page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const dialogs = [];
  let answer = true;  // what the next confirm() is answered
  page.on('dialog', async (d) => { dialogs.push({ type: d.type(), message: d.message() }); await (answer ? d.accept() : d.dismiss()); });
  await page.goto(url);
  await createPlayerFile(page);
  await register(page, 'はなこ');
  await waitText(page, '終了する');
  const one = Buffer.from(await fileBytes(page, PLAYERS));
  fs.writeFileSync(path.join(work, 'ONE.DAT'), one);
  await register(page, 'たろう');
  await waitText(page, '終了する');
  const two = Buffer.from(await fileBytes(page, PLAYERS));

  // ---- Files that are no player files are refused, the players stay ---------------------
  fs.writeFileSync(path.join(work, 'RANDOM.DAT'), crypto.randomBytes(5120));
  fs.writeFileSync(path.join(work, 'SHORT.DAT'), crypto.randomBytes(777));
  for (const name of ['RANDOM.DAT', 'SHORT.DAT']) {
    dialogs.length = 0;
    await pick(page, '#load-players', path.join(work, name));
    await sleep(500);
    const kept = Buffer.from(await fileBytes(page, PLAYERS));
    check(dialogs.length === 1 && dialogs[0].type === 'alert' && dialogs[0].message.includes(name) &&
          Buffer.compare(kept, two) === 0, `${name} (${fs.statSync(path.join(work, name)).size} random bytes) is refused; the players stay`,
          JSON.stringify(dialogs));
  }

  // ---- A real player file: asked first; no leaves all as it was, yes replaces; undo -------
  dialogs.length = 0;
  answer = false;
  await pick(page, '#load-players', path.join(work, 'ONE.DAT'));
  await sleep(500);
  check(dialogs.length === 1 && dialogs[0].type === 'confirm' && /2/.test(dialogs[0].message) && /1/.test(dialogs[0].message) &&
        Buffer.compare(Buffer.from(await fileBytes(page, PLAYERS)), two) === 0,
        'a player file asks before it replaces the players (2 by 1); "cancel" keeps them', JSON.stringify(dialogs));
  answer = true;
  await pick(page, '#load-players', path.join(work, 'ONE.DAT'));
  await waitText(page, '終了する');
  const replaced = await playerNames(page);
  check(replaced.includes('はなこ') && !replaced.includes('たろう'), 'agreed, the loaded file replaces the players and the game starts on it', replaced);
  await page.click('#notice button');  // Undo
  await waitText(page, '終了する');
  const undone = await playerNames(page);
  check(undone.includes('はなこ') && undone.includes('たろう') && Buffer.compare(Buffer.from(await fileBytes(page, PLAYERS)), two) === 0,
        'undo brings back the file it replaced', undone);

  // ---- The site's data cleared while the page is open: the next save fails as a save -------
  const errors = watch(page);
  await page.evaluate(() => korvaPage.flushed());
  const cdp = await page.createCDPSession();
  await cdp.send('Storage.clearDataForOrigin', { origin: new URL(url).origin, storageTypes: 'indexeddb' });
  await sleep(300);
  const after = await register(page, 'じろう');
  const message = await waitText(page, '保存', 10);
  const said = (/\S*(保存を確認できませんでした。|保存できません。)/.exec(message) || [''])[0];
  check(said !== '', `the save fails with the program's own message (${said})`, after);
  const note = await page.$eval('#notice', (n) => (n.hidden ? '' : n.textContent));
  check(note.length > 0 && errors.some((e) => e.includes(note.slice(0, 20))), 'the page says that the storage failed', note + '\n' + errors.join('\n'));
  // The game goes on: the registered player is in the list (in memory), the menu works.
  await page.keyboard.press('Enter');
  await waitText(page, '終了する');
  const still = await playerNames(page);
  check(still.includes('じろう'), 'the game goes on with the player registered', still);
  const browserCdp = await browser.target().createCDPSession();
  await browserCdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#save-players');
  const saved = path.join(downloads, 'KORVAPLY.DAT');
  for (let i = 0; i < 50 && !fs.existsSync(saved); i++) await sleep(100);
  const kept = Buffer.from(await fileBytes(page, PLAYERS));
  check(fs.existsSync(saved) && Buffer.compare(fs.readFileSync(saved), kept) === 0 && kept.includes(Buffer.from([0x82, 0xb6, 0x82, 0xeb])),
        'the player file, with the new player, still downloads');
} catch (e) {
  check(false, 'the test ran to its end', e.stack || String(e));
  if (page) await page.screenshot({ path: path.join(work, 'failure.png') }).catch(() => {});
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
