// Times how long two result pages take to load in headless Chromium at
// 1280 px, side by side: several rounds, the two pages alternating (and
// which goes first alternating too), each load in a fresh tab of one
// browser, read from the page's own navigation timing (start to the end of
// the load event). Prints each page's median and the ratio after/before.
//
// Usage: node bench/page_load.mjs BEFORE.html AFTER.html [ROUNDS]
// playwright-core is taken from tests/browser/node_modules (npm ci there);
// SORUNE_CHROMIUM names the browser (default /usr/bin/chromium).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', 'tests', 'browser', 'package.json'));
const { chromium } = require('playwright-core');

const [before, after, roundsArg] = process.argv.slice(2);
if (!before || !after) {
  console.error('usage: node bench/page_load.mjs BEFORE.html AFTER.html [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsArg || 9);
const executablePath = process.env.SORUNE_CHROMIUM || '/usr/bin/chromium';

async function loadOnce(context, file) {
  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  const t = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return { load: nav.loadEventEnd - nav.startTime, elements: document.getElementsByTagName('*').length };
  });
  await page.close();
  return t;
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sorune-page-load-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath,
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  const files = { before, after };
  const times = { before: [], after: [] };
  const elements = {};
  // One untimed load each, so that neither pays for the browser's warm-up.
  for (const k of ['before', 'after']) elements[k] = (await loadOnce(context, files[k])).elements;
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 ? ['after', 'before'] : ['before', 'after'];
    for (const k of order) times[k].push((await loadOnce(context, files[k])).load);
  }
  for (const k of ['before', 'after']) {
    const kb = Math.round(fs.statSync(files[k]).size / 1024);
    console.log(`${k.padEnd(6)} ${path.basename(files[k])}: ${kb} KB, ${elements[k]} elements, ` +
                `median ${median(times[k]).toFixed(0)} ms (${times[k].map((t) => t.toFixed(0)).join(' ')})`);
  }
  console.log(`after/before: ${(median(times.after) / median(times.before)).toFixed(2)}`);
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
