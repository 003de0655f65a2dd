// Opens a result page and an unreadable-file page, both written by the
// report_html command from the fixtures, in headless Chromium and checks
// what a user would meet: no script errors, blocks that open and close,
// pictures that load, the texts the page source holds, and no sideways
// scrolling on a phone or a desktop screen. Screenshots go to
// BROWSER_ARTIFACTS for a person to look at.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { openPage } from './open_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.join(here, 'fixtures');
const reportHtml = process.env.REPORT_HTML;
const artifacts = process.env.BROWSER_ARTIFACTS || path.join(here, 'artifacts');
const executablePath = process.env.SORUNE_CHROMIUM || '/usr/bin/chromium';
const WIDTHS = [375, 1280];
const LEVEL_RANK = { エラー: 0, 警告: 1, 注意: 2 };

let work;
let context;
const pages = {};

// The text a browser shows for a piece of markup: tags dropped, the five
// entities the pages use decoded.
function shownText(markup) {
  return markup
    .replace(/<[^>]*>/g, '')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&#x27;/g, "'")
    .replace(/&amp;/g, '&');
}

// Contents of every element opened by exactly `startTag` that holds no
// element of its own name.
function innerAll(source, startTag, closeTag) {
  const out = [];
  for (let at = source.indexOf(startTag); at >= 0; at = source.indexOf(startTag, at + 1)) {
    const from = at + startTag.length;
    out.push(source.slice(from, source.indexOf(closeTag, from)));
  }
  return out;
}

function open(file, width) {
  return openPage(context, file, width);
}

async function picturesLoaded(page) {
  return page.$$eval('img', (imgs) => imgs.map((img) => ({ complete: img.complete, width: img.naturalWidth })));
}

async function fitsWidth(page) {
  return page.evaluate(() => ({
    body: document.body.scrollWidth,
    root: document.documentElement.scrollWidth,
    inner: window.innerWidth,
  }));
}

// Each <details> of the selector starts closed, opens on a click on its
// summary (showing `bodySelector`) and closes on a second click.
async function togglesAll(page, selector, bodySelector) {
  const blocks = page.locator(selector);
  const n = await blocks.count();
  for (let i = 0; i < n; i++) {
    const block = blocks.nth(i);
    const body = block.locator(bodySelector);
    assert.equal(await block.evaluate((d) => d.open), false, `${selector} #${i} starts closed`);
    assert.equal(await body.isVisible(), false);
    await block.locator('summary').first().click();
    assert.equal(await block.evaluate((d) => d.open), true, `${selector} #${i} opens`);
    assert.equal(await body.isVisible(), true);
    await block.locator('summary').first().click();
    assert.equal(await block.evaluate((d) => d.open), false, `${selector} #${i} closes`);
  }
  return n;
}

before(async () => {
  assert.ok(reportHtml, 'REPORT_HTML must name the report_html command');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sorune-browser-'));
  const home = path.join(work, 'home');
  fs.mkdirSync(path.join(home, 'sorune'), { recursive: true });
  fs.copyFileSync(path.join(fixtures, 'settings.json'), path.join(home, 'sorune', '医院設定.json'));
  const env = { ...process.env, SORUNE_HOME: home };

  pages.result = path.join(work, 'result.html');
  execFileSync(reportHtml, [path.join(fixtures, 'records.json'), path.join(fixtures, 'shift.json'), pages.result], { env });
  pages.error = path.join(work, 'error.html');
  pages.inbox = path.join(work, 'sorune_取込', 'エラー');
  execFileSync(reportHtml, ['--error', 'a&b<1>.csv', path.join(fixtures, 'detail.txt'), pages.error, pages.inbox], { env });

  fs.mkdirSync(artifacts, { recursive: true });
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath,
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
});

after(async () => {
  if (context) await context.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test('result page files are UTF-8 with a byte-order mark', () => {
  for (const file of [pages.result, pages.error]) {
    assert.deepEqual([...fs.readFileSync(file).subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  }
});

test('result page: cards show what the source says, in severity order, hostile text as text', async () => {
  const source = fs.readFileSync(pages.result, 'utf8');
  const { page, errors } = await open(pages.result, 1280);
  const shown = await page.$$eval('div.card', (cards) =>
    cards.map((c) => ({
      cat: c.querySelector('.cat').textContent,
      date: c.querySelector('.date')?.textContent ?? '',
      level: c.querySelector('.lv').textContent,
      body: c.querySelector('.card-body').textContent,
    })),
  );
  const heads = innerAll(source, '<div class="card-head">', '</div>');
  const bodies = innerAll(source, '<div class="card-body">', '</div>');
  assert.equal(shown.length, heads.length);
  assert.ok(shown.length >= 6, 'the fixture gives several findings');
  shown.forEach((card, i) => {
    const cat = innerAll(heads[i], '<span class="cat">', '</span>')[0];
    const date = innerAll(heads[i], '<span class="date">', '</span>')[0] ?? '';
    assert.equal(card.cat, shownText(cat));
    assert.equal(card.date, shownText(date));
    assert.equal(card.body, shownText(bodies[i]));
  });

  const levels = shown.map((c) => c.level);
  for (const level of ['エラー', '警告', '注意', '要相談']) assert.ok(levels.includes(level), `a ${level} card`);
  const ranks = levels.map((l) => LEVEL_RANK[l] ?? 9);
  assert.deepEqual(ranks, [...ranks].sort((a, b) => a - b), 'cards sorted by level');
  assert.equal(levels.at(-1), '要相談');

  assert.ok(shown.some((c) => c.body.includes(`<script>alert("x")</script> & 'q'`)), 'hostile name shown as text');
  // The page's own inline script (the day index) and nothing loaded.
  assert.deepEqual(await page.$$eval('script', (ss) => ss.map((s) => s.src)), ['']);
  const counts = await page.$$eval('.counts .n', (ns) => ns.map((n) => Number(n.textContent)));
  assert.deepEqual(counts, ['エラー', '警告', '注意'].map((l) => levels.filter((x) => x === l).length));
  assert.deepEqual(errors, []);
  await page.close();
});

test('result page: footer and help link', async () => {
  const source = fs.readFileSync(pages.result, 'utf8');
  const { page, errors } = await open(pages.result, 1280);
  const footerText = await page.locator('footer > div').textContent();
  assert.equal(footerText, shownText(innerAll(source, '<footer>', '</footer>')[0].split('</a>').pop()));
  assert.equal(footerText, "さくら歯科 <テスト> & 'クリニック' ミオラ ｜ 予約一覧: records.json ｜ シフト表: shift.json");
  const link = page.locator('footer a.qa-link');
  assert.equal(await link.getAttribute('href'), 'ソルネちゃんのQ&A.html');
  assert.equal(await link.textContent(), '🦷 わからないことは「ソルネちゃんのQ&A」へ');
  assert.deepEqual(errors, []);
  await page.close();
});

test('result page: day cards and informational blocks open and close', async () => {
  const { page, errors } = await open(pages.result, 1280);
  assert.equal(await togglesAll(page, 'details.day', '.day-body'), 3, 'one card per day');
  assert.ok((await togglesAll(page, 'details.info', '.info-body')) >= 2);
  // Lunch-window vacancies sit apart inside the day cards.
  const day = page.locator('details.day').first();
  await day.locator('summary').click();
  assert.equal(await day.locator('.lunch-sub').isVisible(), true);
  assert.ok((await day.locator('.slot').count()) > 0);
  assert.deepEqual(errors, []);
  await page.close();
});

for (const width of WIDTHS) {
  test(`result page at ${width} px: pictures load, nothing scrolls sideways`, async () => {
    const { page, errors } = await open(pages.result, width);
    const pictures = await picturesLoaded(page);
    assert.equal(pictures.length, 2, 'banner and dashboard mood pictures');
    for (const p of pictures) assert.ok(p.complete && p.width > 0, 'picture decoded');
    await page.screenshot({ path: path.join(artifacts, `result-${width}-closed.png`), fullPage: true });

    await page.$$eval('details', (ds) => ds.forEach((d) => (d.open = true)));
    const fit = await fitsWidth(page);
    assert.ok(fit.body <= fit.inner && fit.root <= fit.inner, JSON.stringify(fit));
    await page.screenshot({ path: path.join(artifacts, `result-${width}-open.png`), fullPage: true });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test(`unreadable-file page at ${width} px`, async () => {
    const detail = fs.readFileSync(path.join(fixtures, 'detail.txt'), 'utf8');
    const { page, errors } = await open(pages.error, width);
    const pictures = await picturesLoaded(page);
    assert.equal(pictures.length, 1);
    assert.ok(pictures[0].complete && pictures[0].width > 0);
    assert.equal(await page.locator('.head .f').textContent(), 'a&b<1>.csv');
    assert.equal(await page.locator('.path').textContent(), pages.inbox);
    assert.equal(await togglesAll(page, 'details.tech', 'pre'), 1);
    assert.equal(await page.locator('details.tech pre').textContent(), detail);
    await page.screenshot({ path: path.join(artifacts, `error-${width}-closed.png`), fullPage: true });

    await page.$$eval('details', (ds) => ds.forEach((d) => (d.open = true)));
    const fit = await fitsWidth(page);
    assert.ok(fit.body <= fit.inner && fit.root <= fit.inner, JSON.stringify(fit));
    await page.screenshot({ path: path.join(artifacts, `error-${width}-open.png`), fullPage: true });
    assert.deepEqual(errors, []);
    await page.close();
  });
}
