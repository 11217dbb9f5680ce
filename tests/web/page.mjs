// The browser build in real headless Chromium, served the way players get
// it: by a korvane-server of its own on 127.0.0.1 (--web, SQLite in a
// scratch folder, stopped at the end), which also keeps the boards. It
// loads the page in a fresh profile and checks what a player would see,
// then records a run in the page and sees the server accept it, that a pad
// the page is handed starts a practice, and that sound waits for the first
// key (the browsers' autoplay rule). With
// --figures it prints the figures the page is held to instead of asserting
// the play checks. --shots DIR also keeps the title and play screenshots
// there (title.png, play.png), to look at the page's pictures by eye.
//   node tests/web/page.mjs --server BIN --game DIR [--figures] [--shots DIR] BUILD_WEB_DIR
import { spawn } from 'node:child_process';
import { readFile, writeFile, mkdtemp, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

// puppeteer-core lives in the web cache (scripts/web-page-test.sh installs
// it there from tests/web/package-lock.json), not in the clone.
const modules = process.env.KORVANE_NODE_MODULES || '.';
const loaded = await import(pathToFileURL(createRequire(path.join(modules, 'x.js')).resolve('puppeteer-core')));
const puppeteer = loaded.default && loaded.default.launch ? loaded.default : loaded;

const args = process.argv.slice(2);
function option(name) {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`page.mjs needs ${name}`);
  const value = args[i + 1];
  args.splice(i, 2);
  return value;
}
const serverBinary = path.resolve(option('--server'));
const gameDir = path.resolve(option('--game'));
const figures = args.includes('--figures');
// --busiest FILE:FRAME: the figures also play FILE in the page (korvane
// --replay) and measure the 600 frames from FRAME, its busiest stretch.
const busiestAt = args.indexOf('--busiest');
const busiest = busiestAt >= 0 ? option('--busiest') : null;
const shots = args.includes('--shots') ? path.resolve(option('--shots')) : null;
const root = path.resolve(args.filter((a) => !a.startsWith('--'))[0] || 'build-web');

function fail(message) {
  console.error('FAIL ' + message);
  process.exitCode = 1;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's download: what the server sends a browser that takes gzip
// (text compressed on the fly, the wasm and the data as their .gz twins).
async function downloadSizes() {
  const out = [];
  for (const name of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
    const raw = await readFile(path.join(root, name));
    let sent;
    try {
      sent = (await stat(path.join(root, name + '.gz'))).size;
    } catch {
      sent = zlib.gzipSync(raw, { level: 6 }).length;
    }
    out.push([name, raw.length, sent]);
  }
  return out;
}

// korvane-server on a free port; it names the port on stderr.
const scratch = await mkdtemp(path.join(tmpdir(), 'korvane-page-'));
const serverLog = [];
const server = spawn(serverBinary, ['--port', '0', '--bind', '127.0.0.1', '--db', `sqlite:${scratch}/runs.db`,
  '--game', gameDir, '--web', root, '--workers', '1'], { stdio: ['ignore', 'pipe', 'pipe'] });
const port = await new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error('korvane-server did not say its port within 30 s:\n' + serverLog.join(''))), 30000);
  const take = (chunk) => {
    serverLog.push(String(chunk));
    const m = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(serverLog.join(''));
    if (m) {
      clearTimeout(timer);
      resolve(Number(m[1]));
    }
  };
  server.stdout.on('data', take);
  server.stderr.on('data', take);
  server.on('exit', (code) => reject(new Error(`korvane-server exited with ${code}:\n` + serverLog.join(''))));
});
const origin = `http://127.0.0.1:${port}`;
const url = `${origin}/play/`;

async function api(pathname) {
  const response = await fetch(origin + pathname);
  return { status: response.status, body: await response.json() };
}

const profile = await mkdtemp(path.join(tmpdir(), 'korvane-chromium-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  userDataDir: profile,
  args: ['--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--window-size=700,560',
    // The figures are of a page whose sound plays, as it does once a player
    // pressed a key; the replay played for them never presses one. The
    // tests keep the browsers' rule and check the page follows it.
    ...(figures ? ['--autoplay-policy=no-user-gesture-required'] : [])],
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
    const span = t.length > 1 ? (t[t.length - 1] - t[0]) / 1000 : 0;
    return { frames: t.length, fps: span > 0 ? (t.length - 1) / span : 0, late: t.length > 1 ? late / (t.length - 1) : 1 };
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
  // Where the start-up went, on the page's own clock (from navigation).
  await page.waitForFunction(() => Module.korvanePicturesReadyMs > 0, { timeout: 60000, polling: 50 });
  const startup = await page.evaluate(() => ({
    runtime: Module.korvaneRuntimeMs, firstFrame: Module.korvaneFrameTimes[0], pictures: Module.korvanePicturesReadyMs }));
  await sleep(1000);
  const titleShot = await fieldShot(page);
  const title = await pictureStats(page, titleShot);
  const titleFrames = await frameStats(page, 10);

  // Down, Z, Z: a stage 1 practice; then Z held for a while (shots fired).
  await page.focus('#canvas');
  for (const key of ['ArrowDown', 'z', 'z']) {
    await page.keyboard.down(key);
    await sleep(120);
    await page.keyboard.up(key);
    await sleep(700);
  }
  await page.keyboard.down('z');
  await sleep(4000);
  const playShot = await fieldShot(page);
  const play = await pictureStats(page, playShot, titleShot);
  await sleep(1500);
  // How much of the field 1.5 s of play changes, against which a pause is judged.
  const moving = await pictureStats(page, await fieldShot(page), playShot);
  if (shots) {
    await writeFile(path.join(shots, 'title.png'), titleShot);
    await writeFile(path.join(shots, 'play.png'), playShot);
  }
  const playFrames = await frameStats(page, 10);
  await page.keyboard.up('z');
  const sizes = await downloadSizes();
  const compressed = sizes.reduce((sum, s) => sum + s[2], 0);

  const lines = [
    `interactive after ${interactive.toFixed(2)} s (goal: within 3 s): wasm and data in at ${(startup.runtime / 1000).toFixed(2)} s, ` +
      `first frame at ${(startup.firstFrame / 1000).toFixed(2)} s, every picture ready at ${(startup.pictures / 1000).toFixed(2)} s`,
    `title: ${titleFrames.fps.toFixed(1)} fps over 10 s, ${(titleFrames.late * 100).toFixed(2)} % late frames (goal: 60, under 1 %); ` +
      `frames ${await page.evaluate(() => Module.korvaneOnAnimationFrames) ? 'keep to the page\'s 60 Hz animation frames' : 'on the game\'s own 60 Hz schedule'}`,
    `stage 1 practice: ${playFrames.fps.toFixed(1)} fps over 10 s, ${(playFrames.late * 100).toFixed(2)} % late frames`,
    `download: ${(compressed / 1e6).toFixed(2)} MB compressed as served (goal: under 8 MB): ` +
      sizes.map(([n, raw, gz]) => `${n} ${(raw / 1e6).toFixed(2)} MB -> ${(gz / 1e6).toFixed(2)} MB`).join(', '),
  ];
  console.log(lines.join('\n'));
  if (figures && busiest) {
    const [file, from] = [busiest.slice(0, busiest.lastIndexOf(':')), Number(busiest.slice(busiest.lastIndexOf(':') + 1))];
    const replayPage = await browser.newPage();
    replayPage.on('pageerror', (e) => errors.push(String(e)));
    const bytes = Array.from(await readFile(file));
    await replayPage.evaluateOnNewDocument((b) => {
      window.korvaneCommandLine = { files: [{ path: '/busiest.kvr', bytes: b }], args: ['--replay', '/busiest.kvr'] };
    }, bytes);
    await page.close();
    await replayPage.goto(url, { waitUntil: 'load', timeout: 60000 });
    // The replay's frames are the page's frames from its first on.
    // Polled from here: one long wait in the page would outlast the
    // browser protocol's own timeout.
    const until = Date.now() + 900000;
    let shown = 0;
    while ((shown = await replayPage.evaluate(() => (window.Module && Module.korvaneFrameTimes || []).length)) < from + 601) {
      if (Date.now() > until) throw new Error(`the replay showed only ${shown} frames in 15 minutes`);
      await sleep(2000);
    }
    const fight = await replayPage.evaluate((from) => {
      const t = Module.korvaneFrameTimes.slice(from, from + 601);
      let late = 0;
      for (let i = 1; i < t.length; i += 1) if (t[i] - t[i - 1] > 1000 / 60 * 1.5) late += 1;
      return { fps: (t.length - 1) / ((t[t.length - 1] - t[0]) / 1000), late: late / (t.length - 1) };
    }, from);
    console.log(`busiest fight (${path.basename(file)}, frames ${from} to ${from + 600}): ${fight.fps.toFixed(1)} fps, ` +
      `${(fight.late * 100).toFixed(2)} % late frames (goal: 60, under 1 %)`);
  }
  if (!figures) {
    if (title.lit < 0.05 || title.colours < 16) fail(`the title looks blank (${(title.lit * 100).toFixed(1)} % lit, ${title.colours} colours)`);
    if (play.lit < 0.05 || play.colours < 16) fail('stage play looks blank');
    if (play.changed < 0.3) fail('the keys did not leave the title (the field barely changed)');
    if (!(titleFrames.frames > 60)) fail(`the title ran only ${titleFrames.frames} frames in 10 s`);
    if (!(playFrames.frames > 60)) fail(`stage play ran only ${playFrames.frames} frames in 10 s`);

    // The page losing the focus pauses stage play: the field stands still.
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
    await sleep(1000);
    const pausedA = await fieldShot(page);
    await sleep(1500);
    const paused = await pictureStats(page, await fieldShot(page), pausedA);
    if (!(paused.changed < 0.002)) fail(`the field still moves after the page lost the focus (${(paused.changed * 100).toFixed(2)} % of it changed in 1.5 s)`);
    if (!(moving.changed > 0.01)) fail(`the field barely moved in 1.5 s of play (${(moving.changed * 100).toFixed(2)} %): the pause check proves nothing`);

    // Escape ends the game; the run is saved as a replay and kept in the
    // outbox, both in IndexedDB.
    const storedBefore = await page.evaluate(() => Module.korvaneSavesStored || 0);
    await page.keyboard.press('Escape');
    await page.waitForFunction((n) => (Module.korvaneSavesStored || 0) > n && lastReplay() !== null,
      { timeout: 30000, polling: 100 }, storedBefore);
    // The page looks at the save folder once a second.
    await page.waitForFunction(() => !document.getElementById('download').disabled, { timeout: 5000, polling: 100 })
      .catch(() => {});
    const kept = await page.evaluate(() => {
      const r = lastReplay();
      return { name: r.name, size: r.bytes.length, button: !document.getElementById('download').disabled };
    });
    if (!kept.button) fail('the button that downloads the last replay stays disabled with a replay saved');

    // A reload finds the replay again and sends the run from the outbox to
    // the server that served the page, which plays it back natively.
    await page.reload({ waitUntil: 'load', timeout: 60000 });
    await page.waitForFunction(() => (window.Module && Module.korvaneFrameTimes || []).length >= 2,
      { timeout: 60000, polling: 50 });
    const again = await page.evaluate(() => { const r = lastReplay(); return r && r.name; });
    if (again !== kept.name) fail(`after a reload the last replay is ${again}, not ${kept.name}: saves did not outlive the reload`);
    let entry = null;
    const deadline = Date.now() + 180000;
    while (entry === null && Date.now() < deadline) {
      const board = await api('/api/v1/boards/stage1?period=all&limit=10');
      entry = board.status === 200 && board.body.entries.length > 0 ? board.body.entries[0] : null;
      if (entry === null) await sleep(500);
    }
    if (entry === null) {
      fail('the run recorded in the page never reached the stage1 board (server log:\n' + serverLog.join('').slice(-2000) + ')');
    } else {
      const run = await api(`/api/v1/runs/${entry.runId}`);
      // The server keeps the bytes it was sent: they must be the replay the
      // page saved, so the run it accepted is the one played in the page.
      const sent = Buffer.from(await (await fetch(`${origin}/api/v1/runs/${entry.runId}/replay`)).arrayBuffer());
      const saved = Buffer.from(await page.evaluate(() => Array.from(lastReplay().bytes)));
      if (!sent.equals(saved)) fail(`the server holds ${sent.length} bytes for run ${entry.runId}, not the ${saved.length} bytes the page saved`);
      if (run.body.status !== 'accepted') fail(`run ${entry.runId} is ${run.body.status}: ${run.body.reason}`);
      else if (!(run.body.frames > 300)) fail(`run ${entry.runId} has only ${run.body.frames} frames`);
      else console.log(`ok   run ${entry.runId} recorded in the page (${kept.name}, ${kept.size} bytes) was accepted by the server: score ${run.body.score} over ${run.body.frames} frames, rank ${entry.rank}`);
    }
    // A pad through the browser's gamepad support: Chromium headless has
    // none, so the page is handed a standard-mapping pad of our own, the way
    // the browser would (navigator.getGamepads, a gamepadconnected event).
    // Its d-pad and south button start a practice as Down, Z, Z did.
    await page.evaluate(() => {
      const pad = { id: 'Korvane test pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
        axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
      window.korvaneTestPad = pad;
      navigator.getGamepads = () => [pad, null, null, null];
      const connected = new Event('gamepadconnected');
      Object.defineProperty(connected, 'gamepad', { value: pad });
      window.dispatchEvent(connected);
    });
    const padButton = (button, down) => page.evaluate((b, d) => {
      const pad = window.korvaneTestPad;
      pad.buttons[b] = { pressed: d, touched: d, value: d ? 1 : 0 };
      pad.timestamp = performance.now();
    }, button, down);
    const [padSouth, padDown] = [0, 13];
    await sleep(500);
    for (const button of [padDown, padSouth, padSouth]) {
      await padButton(button, true);
      await sleep(120);
      await padButton(button, false);
      await sleep(700);
    }
    await padButton(padSouth, true);
    await sleep(4000);
    await padButton(padSouth, false);
    // The title moves by itself, so the field changing proves little: the
    // practice proves itself by the replay Escape saves when it ends.
    await page.keyboard.press('Escape');
    const padRun = await page.waitForFunction((before) => { const r = lastReplay(); return r && r.name !== before && r.name; },
      { timeout: 30000, polling: 100 }, kept.name).then((h) => h.jsonValue()).catch(() => null);
    if (padRun === null) fail('the pad did not start a practice: Escape saved no new replay');
    else console.log(`ok   a pad through the browser's gamepad support started a practice (replay ${padRun})`);
    // The browsers' autoplay rule: the page's sound waits for the player's
    // first key. Puppeteer's own evaluations count as user gestures, so a
    // fresh page is read only through the protocol, asking without one.
    await page.close();
    const fresh = await browser.newPage();
    fresh.on('pageerror', (e) => errors.push(String(e)));
    const protocol = await fresh.createCDPSession();
    const soundState = async () => (await protocol.send('Runtime.evaluate', {
      expression: "window.Module && Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'",
      userGesture: false, returnByValue: true })).result.value;
    await fresh.goto(url, { waitUntil: 'load', timeout: 60000 });
    let soundBefore = 'none';
    for (const until = Date.now() + 30000; soundBefore === 'none' && Date.now() < until;) {
      await sleep(100);
      soundBefore = await soundState();
    }
    await sleep(500);
    soundBefore = await soundState();
    await fresh.keyboard.press('ArrowDown');
    let soundAfter = soundBefore;
    for (const until = Date.now() + 5000; soundAfter !== 'running' && Date.now() < until;) {
      await sleep(100);
      soundAfter = await soundState();
    }
    if (soundBefore !== 'suspended' || soundAfter !== 'running') {
      fail(`the page's sound was ${soundBefore} before the first key and ${soundAfter} after it (should be suspended, then running)`);
    } else {
      console.log('ok   the page\'s sound waits for the first key press, then plays');
    }

    // The field grows by whole numbers only, as far as the window allows
    // below the page's bar; a window smaller than the field keeps it whole.
    const bar = await fresh.evaluate(() => document.getElementById('bar').offsetHeight);
    for (const [width, height, scale] of [[700, 560, 1], [1400, 1100, 2], [1300, 480 * 2 + bar - 1, 1],
      [2000, 480 * 3 + bar, 3], [500, 400, 1]]) {
      await fresh.setViewport({ width, height });
      await sleep(200);
      const shown = await fresh.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.width, r.height]; });
      if (shown[0] !== 640 * scale || shown[1] !== 480 * scale) {
        fail(`in a ${width} x ${height} window the field shows at ${shown[0]} x ${shown[1]}, not ${640 * scale} x ${480 * scale}`);
      }
    }
  }
  if (errors.length > 0) fail('the page reported errors:\n  ' + errors.join('\n  '));
  if (process.exitCode !== 1 && !figures) console.log('ok   page: title drawn, keys start a practice, frames run, saves outlive a reload, a run recorded in the page is accepted, a pad starts a practice, sound waits for a key, the field scales by whole numbers');
} catch (e) {
  fail(String(e && e.stack || e) + (errors.length > 0 ? '\nthe page reported:\n  ' + errors.join('\n  ') : ''));
} finally {
  await browser.close();
  server.kill('SIGTERM');
  await new Promise((r) => { const t = setTimeout(() => { server.kill('SIGKILL'); r(); }, 15000); server.on('exit', () => { clearTimeout(t); r(); }); });
  await rm(profile, { recursive: true, force: true });
  await rm(scratch, { recursive: true, force: true });
}
