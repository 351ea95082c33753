// The web page's figures (docs/benchmarks.md): page load to the first picture of the main
// menu, and the CPU the tab takes idling in the main menu and during a question's countdown,
// from Chromium's own process CPU times (SystemInfo.getProcessInfo).
//
//   node web-bench.mjs PAGE_DIR QUIZ.KVQ CHROMIUM [IDLE_SECONDS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, serve, sleep, waitText, screen } from './harness.mjs';

const [pageDir, quiz, chromium, idleArg] = process.argv.slice(2);
const idleSeconds = Number(idleArg || 60);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korva-web-bench-'));
const { server, url } = await serve(path.resolve(pageDir));
const browser = await launch(chromium, profile);
const system = await browser.target().createCDPSession();

// CPU seconds of Chromium's processes so far, by type (browser, renderer, gpu, utility...).
async function cpu() {
  const { processInfo } = await system.send('SystemInfo.getProcessInfo');
  const byType = {};
  for (const p of processInfo) byType[p.type] = (byType[p.type] || 0) + p.cpuTime;
  return byType;
}
async function cpuOver(seconds) {
  const before = await cpu();
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const after = await cpu();
  const wall = (Date.now() - t0) / 1000;
  const share = {};
  let all = 0;
  for (const type of Object.keys(after)) {
    const used = after[type] - (before[type] || 0);
    share[type] = (100 * used / wall).toFixed(2) + ' %';
    all += used;
  }
  share.all = (100 * all / wall).toFixed(2) + ' %';
  return share;
}
const press = async (page, ...keys) => { for (const k of keys) { await page.keyboard.press(k); await sleep(300); } };

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  // First visit: the player data file is made; later visits go straight to the menu.
  await page.goto(url);
  await waitText(page, '新しく作成しますか');
  await page.keyboard.type('y');
  await press(page, 'Enter');
  await waitText(page, '終了する');
  await page.evaluate(() => korvaPage.flushed());

  // Page load to the menu's first picture, from the navigation's start (five loads).
  await page.evaluateOnNewDocument(() => {
    const look = () => {
      if (window.korvaPage && korvaPage.frames > 0 && korvaPage.screenText().includes('終了する')) {
        window.menuShownAt = performance.now();
        return;
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  const loads = [];
  for (let i = 0; i < 5; i++) {
    await page.reload();
    await page.waitForFunction(() => window.menuShownAt !== undefined, { timeout: 30000 });
    loads.push(await page.evaluate(() => window.menuShownAt));
  }
  loads.sort((a, b) => a - b);
  console.log(`load to the menu's first picture: median ${loads[2].toFixed(0)} ms (of ${loads.map((t) => t.toFixed(0)).join(', ')})`);

  // The title's tune is over (about 8 s) and the audio rests (3 s after the last sound).
  await sleep(15000);
  console.log(`idle in the main menu for ${idleSeconds} s:`, JSON.stringify(await cpuOver(idleSeconds)));

  // A question's countdown: the test quiz, a player, a game; measured over 8 s of it.
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-quiz')]);
  await chooser.accept([path.resolve(quiz)]);
  await waitText(page, '新しく作成しますか');
  await page.keyboard.type('y');
  await press(page, 'Enter');
  await waitText(page, '終了する');
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
  await waitText(page, '入力して下さい');
  await page.keyboard.type('bench');
  await press(page, 'Enter');
  await waitText(page, '終了する');
  await press(page, 'Enter');
  await waitText(page, 'あなたの名前を選んで下さい');
  await press(page, 'Enter');
  await page.waitForFunction(() => /-->|--->/.test(korvaPage.screenText()), { timeout: 60000, polling: 20 });
  await sleep(1000);
  console.log('during a countdown (8 s):', JSON.stringify(await cpuOver(8)));

  // Chromium's own floor for a page that wakes as often as the menu (every 0.02 s) and
  // changes its canvas as often (about eight times a second), doing nothing else; then each
  // half of it alone, to tell the cost of the wake-ups from that of the presented frames.
  const bare = (wake, change) => `<body style="margin:0;background:#000"><canvas id=c width=640 height=400
      style="width:1280px;height:800px;image-rendering:pixelated"></canvas><script>
      const x = document.getElementById('c').getContext('2d'); let n = 0, k = 0;
      const paint = () => { x.fillStyle = ++k % 2 ? '#fff' : '#00f'; x.fillRect(200, 200, 40, 16); };
      function t() {
        if (++n % ${wake ? 6 : 1} === 0 && ${change}) requestAnimationFrame(paint);
        setTimeout(t, ${wake ? 20 : 120});
      }
      t();</script></body>`;
  await page.goto('about:blank');
  const floors = [
    ['a bare page waking every 0.02 s, 8 canvas changes a second', bare(true, true)],
    ['a bare page waking every 0.02 s, no change', bare(true, false)],
    ['a bare page changing its canvas 8 times a second, no other wake-up', bare(false, true)],
  ];
  let last = page;
  for (const [what, html] of floors) {
    const other = await browser.newPage();
    await other.setViewport({ width: 1400, height: 900 });
    await other.goto('data:text/html,' + encodeURIComponent(html));
    await last.close();
    last = other;
    await sleep(3000);
    console.log(`${what} (${idleSeconds} s):`, JSON.stringify(await cpuOver(idleSeconds)));
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
