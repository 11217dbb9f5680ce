// The browser build in real headless Chromium: serves build-web/ from a
// server of its own on 127.0.0.1, loads the page in a fresh profile and
// checks what a player would see. With --figures it prints the figures the
// page is held to instead of asserting the play checks.
//   node tests/web/page.mjs [--figures] BUILD_WEB_DIR
import { createServer } from 'node:http';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

// puppeteer-core lives in the web cache (scripts/web-page-test.sh installs
// it there), not in the clone.
const modules = process.env.KORVANE_NODE_MODULES || '.';
const loaded = await import(pathToFileURL(createRequire(path.join(modules, 'x.js')).resolve('puppeteer-core')));
const puppeteer = loaded.default && loaded.default.launch ? loaded.default : loaded;

const args = process.argv.slice(2);
const figures = args.includes('--figures');
const root = path.resolve(args.filter((a) => !a.startsWith('--'))[0] || 'build-web');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const served = new Map();  // name -> bytes, for the download size

function fail(message) {
  console.error('FAIL ' + message);
  process.exitCode = 1;
}

const server = createServer(async (req, res) => {
  const name = new URL(req.url, 'http://127.0.0.1').pathname.replace(/^\/+/, '') || 'index.html';
  // Only the page's own files, never a path that leaves the folder.
  if (name === 'favicon.ico') {
    res.writeHead(204).end();
    return;
  }
  if (!/^index\.(html|js|wasm|data)$/.test(name)) {
    res.writeHead(404).end();
    return;
  }
  try {
    const bytes = await readFile(path.join(root, name));
    served.set(name, bytes);
    res.writeHead(200, { 'Content-Type': types[path.extname(name)], 'Cache-Control': 'no-store' });
    res.end(bytes);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = await mkdtemp(path.join(tmpdir(), 'korvane-chromium-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  userDataDir: profile,
  args: ['--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--autoplay-policy=no-user-gesture-required', '--window-size=700,560'],
  protocolTimeout: 120000,
});

// Share of the field's pixels that are not black, the number of distinct
// colours and, given an earlier picture, the share of pixels that changed:
// screenshots decoded by the browser itself.
async function pictureStats(page, png, earlierPng) {
  return page.evaluate(async (b64, earlier64) => {
    async function pixels(data) {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, c.width, c.height).data;
    }
    const d = await pixels(b64);
    const e = earlier64 ? await pixels(earlier64) : null;
    let lit = 0;
    let changed = 0;
    const colours = new Set();
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] + d[i + 1] + d[i + 2] > 24) lit += 1;
      colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      if (e && Math.abs(d[i] - e[i]) + Math.abs(d[i + 1] - e[i + 1]) + Math.abs(d[i + 2] - e[i + 2]) > 48) changed += 1;
    }
    return { lit: lit / (d.length / 4), colours: colours.size, changed: changed / (d.length / 4) };
  }, Buffer.from(png).toString('base64'), earlierPng ? Buffer.from(earlierPng).toString('base64') : null);
}

async function frameStats(page, seconds) {
  const from = await page.evaluate(() => (Module.korvaneFrameTimes || []).length);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  return page.evaluate((from) => {
    const t = Module.korvaneFrameTimes.slice(from);
    let late = 0;
    for (let i = 1; i < t.length; i += 1) if (t[i] - t[i - 1] > 1000 / 60 * 1.5) late += 1;
    const span = (t[t.length - 1] - t[0]) / 1000;
    return { frames: t.length, fps: (t.length - 1) / span, late: t.length > 1 ? late / (t.length - 1) : 1 };
  }, from);
}

async function fieldShot(page) {
  const canvas = await page.$('#canvas');
  return canvas.screenshot({ type: 'png' });
}

const errors = [];
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  // The game's stderr reaches the console as errors; only exceptions count.
  page.on('console', (m) => { if (m.type() === 'error') console.error('page: ' + m.text()); });
  const started = Date.now();
  await page.goto(url, { waitUntil: 'load', timeout: 60000 });
  // Interactive: the game has shown its first frames and takes keys.
  await page.waitForFunction(() => (window.Module && Module.korvaneFrameTimes || []).length >= 2,
    { timeout: 60000, polling: 20 });
  const interactive = (Date.now() - started) / 1000;
  await new Promise((r) => setTimeout(r, 2000));
  const titleShot = await fieldShot(page);
  const title = await pictureStats(page, titleShot);
  const titleFrames = await frameStats(page, 10);

  await page.focus('#canvas');
  for (const key of ['ArrowDown', 'z', 'z']) {
    await page.keyboard.down(key);
    await new Promise((r) => setTimeout(r, 120));
    await page.keyboard.up(key);
    await new Promise((r) => setTimeout(r, 700));
  }
  await new Promise((r) => setTimeout(r, 4000));
  const play = await pictureStats(page, await fieldShot(page), titleShot);
  const playFrames = await frameStats(page, 10);
  const sizes = [...served.entries()].map(([name, bytes]) => [name, bytes.length, zlib.gzipSync(bytes, { level: 9 }).length]);
  const compressed = sizes.reduce((sum, s) => sum + s[2], 0);

  const lines = [
    `interactive after ${interactive.toFixed(2)} s (goal: within 3 s)`,
    `title: ${titleFrames.fps.toFixed(1)} fps over 10 s, ${(titleFrames.late * 100).toFixed(2)} % late frames (goal: 60, under 1 %)`,
    `stage 1 practice: ${playFrames.fps.toFixed(1)} fps over 10 s, ${(playFrames.late * 100).toFixed(2)} % late frames`,
    `download: ${(compressed / 1e6).toFixed(2)} MB gzip-compressed (goal: under 8 MB): ` +
      sizes.map(([n, raw, gz]) => `${n} ${(raw / 1e6).toFixed(2)} MB -> ${(gz / 1e6).toFixed(2)} MB`).join(', '),
  ];
  console.log(lines.join('\n'));
  if (!figures) {
    if (title.lit < 0.05 || title.colours < 16) fail(`the title looks blank (${(title.lit * 100).toFixed(1)} % lit, ${title.colours} colours)`);
    if (play.lit < 0.05 || play.colours < 16) fail('stage play looks blank');
    if (play.changed < 0.3) fail('the keys did not leave the title (the field barely changed)');
    if (!(titleFrames.frames > 60)) fail(`the title ran only ${titleFrames.frames} frames in 10 s`);
    if (!(playFrames.frames > 60)) fail(`stage play ran only ${playFrames.frames} frames in 10 s`);
  }
  if (errors.length > 0) fail('the page reported errors:\n  ' + errors.join('\n  '));
  if (process.exitCode !== 1 && !figures) console.log('ok   page: title drawn, keys start a practice, frames run');
} catch (e) {
  fail(String(e && e.stack || e) + (errors.length > 0 ? '\nthe page reported:\n  ' + errors.join('\n  ') : ''));
} finally {
  await browser.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
}
