// What the browser test and the browser benchmark share: a static server for the page and
// the system's Chromium, headless, with a profile of its own.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml' };

// Serves the files of `dir` on 127.0.0.1 at a free port (or `port`), with `headers` added to
// each answer; resolves to { server, url }.
export async function serve(dir, { port = 0, headers = {} } = {}) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, headers);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', ...headers });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/index.html` };
}

// Chromium as installed (never a download); --no-sandbox because CI runs as root.
export function launch(chromium, profile, extraArgs = []) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio', ...extraArgs],
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page's text screen ('' before the program runs).
export const screen = (page) => page.evaluate(() => (window.korvaPage ? korvaPage.screenText() : ''));

// Waits until test(screen text) holds; throws with the screen after `seconds`.
export async function waitFor(page, test, what, seconds = 30) {
  const until = Date.now() + seconds * 1000;
  let text = '';
  while (Date.now() < until) {
    text = await screen(page).catch(() => '');
    if (test(text)) return text;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}; the screen shows:\n${text}`);
}
export const waitText = (page, needle, seconds) => waitFor(page, (t) => t.includes(needle), `"${needle}"`, seconds);
