// A board run watched in the browser build, in real headless Chromium: a
// korvane-server of its own on 127.0.0.1 (--web, SQLite in a scratch
// folder) accepts a recorded run; the page opened at /play/?watch=N fetches
// that run's replay from the server and plays it, and the game's own line
// at the replay's end (korvane --replay prints it) shows it ended at the
// score the server verified. A run the server does not have is said on the
// page's bar.
//   node tests/web/watch.mjs --server BIN --game DIR --replay FILE BUILD_WEB_DIR
import { spawn } from 'node:child_process';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const modules = process.env.KORVANE_NODE_MODULES || '.';
const loaded = await import(pathToFileURL(createRequire(path.join(modules, 'x.js')).resolve('puppeteer-core')));
const puppeteer = loaded.default && loaded.default.launch ? loaded.default : loaded;

const args = process.argv.slice(2);
function option(name) {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`watch.mjs needs ${name}`);
  const value = args[i + 1];
  args.splice(i, 2);
  return value;
}
const serverBinary = path.resolve(option('--server'));
const gameDir = path.resolve(option('--game'));
const replayFile = path.resolve(option('--replay'));
const root = path.resolve(args[0] || 'build-web');

function fail(message) {
  console.error('FAIL ' + message);
  process.exitCode = 1;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const scratch = await mkdtemp(path.join(tmpdir(), 'korvane-watch-'));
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

const profile = await mkdtemp(path.join(tmpdir(), 'korvane-chromium-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  userDataDir: profile,
  args: ['--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--window-size=700,560'],
  protocolTimeout: 120000,
});

const errors = [];
try {
  const player = await (await fetch(`${origin}/api/v1/players`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ name: 'Watched' }),
  })).json();
  const sent = await fetch(`${origin}/api/v1/runs`, {
    method: 'POST', headers: { Authorization: `Bearer ${player.token}` }, body: await readFile(replayFile),
  });
  const { runId } = await sent.json();
  let run;
  for (const until = Date.now() + 120000; Date.now() < until; await sleep(100)) {
    run = await (await fetch(`${origin}/api/v1/runs/${runId}`)).json();
    if (run.status !== 'pending') break;
  }
  if (run.status !== 'accepted') throw new Error(`the run was not accepted: ${JSON.stringify(run)}`);
  // A run that scored nothing would end at 0 however little of it played.
  if (run.score <= 0) throw new Error(`the recording scored nothing, which proves little: ${JSON.stringify(run)}`);

  const page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(`${origin}/play/?watch=${runId}`, { waitUntil: 'load', timeout: 60000 });
  // The replay plays at the game's pace; its frames and a margin for a
  // slow software renderer.
  const limit = Date.now() + 60000 + run.frames * 1000 / 60 * 4;
  let end = null;
  while (end === null && Date.now() < limit) {
    end = lines.map((l) => /korvane: replay \/watch\.kvr: final score (\d+) \(recorded (\d+)\), (.*) after (\d+) frames/.exec(l))
      .find((m) => m) || null;
    await sleep(500);
  }
  const bar = await page.evaluate(() => document.getElementById('status').textContent);
  if (end === null) {
    fail(`the watched run did not end within ${Math.round((limit - Date.now()) / 1000)} s; the bar says "${bar}"; ` +
      `the console:\n  ${lines.slice(-10).join('\n  ')}`);
  } else if (Number(end[1]) !== run.score || Number(end[4]) !== run.frames || end[3] !== run.ending) {
    fail(`the watched run ended at ${end[1]} (${end[3]} after ${end[4]} frames); the server verified ` +
      `${run.score} (${run.ending} after ${run.frames})`);
  } else {
    console.log(`ok   /play/?watch=${runId} played the run from the server to its verified end: score ${end[1]}, ${end[3]} after ${end[4]} frames`);
  }

  const missing = await browser.newPage();
  missing.on('pageerror', (e) => errors.push(String(e)));
  await missing.goto(`${origin}/play/?watch=999999`, { waitUntil: 'load', timeout: 60000 });
  await missing.waitForFunction(() => /cannot be watched/.test(document.getElementById('status').textContent),
    { timeout: 60000, polling: 100 }).catch(() => null);
  const said = await missing.evaluate(() => document.getElementById('status').textContent);
  if (!/^Run 999999 cannot be watched: there is no run 999999\.$/.test(said)) {
    fail(`a run the server does not have: the bar says "${said}"`);
  } else {
    console.log(`ok   a run the server does not have: "${said}"`);
  }
  if (errors.length > 0) fail('the page reported errors:\n  ' + errors.join('\n  '));
} catch (e) {
  fail(String(e && e.stack || e) + (errors.length > 0 ? '\nthe page reported:\n  ' + errors.join('\n  ') : ''));
} finally {
  await browser.close();
  server.kill('SIGTERM');
  await new Promise((r) => { const t = setTimeout(() => { server.kill('SIGKILL'); r(); }, 15000); server.on('exit', () => { clearTimeout(t); r(); }); });
  await rm(profile, { recursive: true, force: true });
  await rm(scratch, { recursive: true, force: true });
}
