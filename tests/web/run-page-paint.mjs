// The first paint of a run page in headless Chromium, loaded LOADS times,
// each in a fresh page with the cache off; prints the figures as JSON.
//   node tests/web/run-page-paint.mjs URL LOADS
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const modules = process.env.KORVANE_NODE_MODULES || '.';
const loaded = await import(pathToFileURL(createRequire(path.join(modules, 'x.js')).resolve('puppeteer-core')));
const puppeteer = loaded.default && loaded.default.launch ? loaded.default : loaded;
const [url, loads] = [process.argv[2], Number(process.argv[3] || 20)];
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--window-size=800,700'],
});
try {
  const paints = [];
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.goto(url, { waitUntil: 'load' });
    const first = await page.waitForFunction(() => {
      const p = performance.getEntriesByName('first-contentful-paint')[0] ||
        performance.getEntriesByName('first-paint')[0];
      return p && p.startTime;
    }, { polling: 10, timeout: 10000 });
    paints.push(await first.jsonValue());
    await page.close();
  }
  console.log(JSON.stringify({ url, paints }));
} finally {
  await browser.close();
}
