// Chromium's own cost of small bare pages, beside the web bench's figures (docs/benchmarks.md):
// what a wake-up, a presented canvas frame or a focused input costs in this set-up, with
// the given Chromium flags, from Chromium's own process CPU times.
//
//   node web-floor.mjs CHROMIUM SECONDS PAGE [new|shell] [FLAG...]
//
// PAGE: floor (wakes every 0.02 s, changes its canvas 8 times a second), wake, change,
// change-1x (no CSS scaling), change-desynchronized, change-read (willReadFrequently),
// change-div (a <div>'s background instead), input (a focused hidden input), input-still
// (the same with caret-animation: manual), blank.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [chromium, seconds, which, mode = 'new', ...flags] = process.argv.slice(2);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const canvas = (style, options) => `<body style="margin:0;background:#000"><canvas id=c width=640 height=400
    style="${style}"></canvas><script>
    const x = document.getElementById('c').getContext('2d', ${options}); let n = 0, k = 0;
    const paint = () => { x.fillStyle = ++k % 2 ? '#fff' : '#00f'; x.fillRect(200, 200, 40, 16); };
    function t() { if (++n % WAKES === 0 && CHANGE) requestAnimationFrame(paint); setTimeout(t, PERIOD); }
    t();</script></body>`;
const scaled = 'width:1280px;height:800px;image-rendering:pixelated';
const every = (html, period, wakes, change) =>
  html.replace('PERIOD', period).replace('WAKES', wakes).replace('CHANGE', change);
const hidden = 'position:absolute;left:50%;top:50%;width:1px;height:1px;opacity:0;border:0;padding:0;outline:none;caret-color:transparent';
const input = (style) => `<body style="margin:0;background:#000"><input id=k style="${style}"><script>
    document.getElementById('k').focus();</script></body>`;
const pages = {
  floor: every(canvas(scaled, '{}'), 20, 6, true),
  wake: every(canvas(scaled, '{}'), 20, 6, false),
  change: every(canvas(scaled, '{}'), 125, 1, true),
  'change-1x': every(canvas('', '{}'), 125, 1, true),
  'change-desynchronized': every(canvas(scaled, '{ alpha: false, desynchronized: true }'), 125, 1, true),
  'change-read': every(canvas(scaled, '{ alpha: false, willReadFrequently: true }'), 125, 1, true),
  'change-div': `<body style="margin:0;background:#000"><div id=d style="position:absolute;left:400px;top:400px;width:80px;height:32px"></div><script>
    const d = document.getElementById('d'); let n = 0;
    setInterval(() => { d.style.background = ++n % 2 ? '#fff' : '#00f'; }, 125);</script></body>`,
  input: input(hidden),
  'input-still': input(hidden + ';caret-animation:manual'),
  blank: '<body></body>',
};
if (!pages[which]) throw new Error(`no page ${which}: one of ${Object.keys(pages).join(', ')}`);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korva-web-floor-'));
const browser = await puppeteer.launch({
  executablePath: chromium, headless: mode === 'shell' ? 'shell' : true, userDataDir: profile,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio', ...flags],
});
try {
  const system = await browser.target().createCDPSession();
  const cpu = async () => {
    const { processInfo } = await system.send('SystemInfo.getProcessInfo');
    const byType = {};
    for (const p of processInfo) byType[p.type] = (byType[p.type] || 0) + p.cpuTime;
    return byType;
  };
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto('data:text/html,' + encodeURIComponent(pages[which]));
  await sleep(3000);
  const before = await cpu();
  const t0 = Date.now();
  await sleep(Number(seconds) * 1000);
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
  console.log(`${which} (${mode}${flags.length ? ' ' + flags.join(' ') : ''}, ${seconds} s):`, JSON.stringify(share));
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
