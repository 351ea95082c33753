// What the page's browser tests share: their checks and report, a site of the page's files with
// the test's own beside them, and the few key sequences they play.
import fs from 'node:fs';
import path from 'node:path';
import { sleep, waitText } from './harness.mjs';

export let failures = 0;
export function check(ok, what, detail = '') {
  console.log((ok ? 'ok: ' : 'FAIL: ') + what + (ok || !detail ? '' : '\n' + detail));
  if (!ok) failures++;
  return ok;
}

// A folder to serve: the page's files (links) and `extra` files of the work folder (copies).
export function site(pageDir, work, name, extra = []) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  for (const file of fs.readdirSync(pageDir)) fs.symlinkSync(path.join(pageDir, file), path.join(dir, file));
  for (const file of extra) fs.copyFileSync(path.join(work, file), path.join(dir, file));
  return dir;
}

export async function press(page, ...keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await sleep(60);
  }
}

// Collects the page's errors (its console's and its script's).
export function watch(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  return errors;
}

// The choice rows of a question: each with its text's end (the test quiz's せいかい or
// はずれN), and what its cursor cells show (null: no cursor).
export function choices(text) {
  const rows = [];
  for (const row of text.split('\n')) {
    const m = /(はずれ[１-４]|せいかい)$/.exec(row);
    if (!m) continue;
    const before = row.slice(0, row.length - m[1].length);
    const cells = before.slice(-4);  // the cursor's four cells: a digit or blank, the arrow
    rows.push({ text: m[1], right: m[1] === 'せいかい', cursor: /^[ 1-9][-> ]{3}$/.test(cells) && /[->]/.test(cells) ? cells : null });
  }
  return rows;
}

// At the start of a quiz whose player file is new: "y" makes it; then the main menu.
export async function createPlayerFile(page) {
  await waitText(page, '新しく作成しますか');
  await page.keyboard.type('y');
  await press(page, 'Enter');
  await waitText(page, '終了する');
}

// From the main menu: registers `name` (typed as text) and comes back to the menu; returns
// the text shown after the save (the program's message when it failed).
export async function register(page, name) {
  await sleep(300);
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
  await waitText(page, '入力して下さい');
  const cdp = await page.createCDPSession();
  await cdp.send('Input.insertText', { text: name });
  await waitText(page, name, 5);
  await press(page, 'Enter');
  await sleep(500);
  return page.evaluate(() => korvaPage.screenText());
}

// The names in the list of players (from the main menu and back to it).
export async function playerNames(page) {
  await sleep(300);
  await press(page, 'Enter');
  const list = await waitText(page, 'あなたの名前を選んで下さい');
  await press(page, 'Escape');
  await waitText(page, '終了する');
  return list;
}

export async function pick(page, button, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(button)]);
  await chooser.accept([file]);
}

export const fileBytes = (page, file) => page.evaluate((f) => (FS.analyzePath(f).exists ? Array.from(FS.readFile(f)) : null), file);
