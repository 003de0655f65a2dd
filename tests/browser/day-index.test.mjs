// The result page's day index, level filter, print style and the rows of a
// long period, in headless Chromium: the sample clinic's page (written by
// the report_html command from the sample PDFs) and a generated four-month
// page whose slot rows come from compact data. Screenshots and the printed
// PDF go to BROWSER_ARTIFACTS for a person to look at.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { openPage } from './open_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const reportHtml = process.env.REPORT_HTML;
const resources = process.env.RESOURCES || path.join(here, '..', '..', 'resources');
const artifacts = process.env.BROWSER_ARTIFACTS || path.join(here, 'artifacts');
const executablePath = process.env.SORUNE_CHROMIUM || '/usr/bin/chromium';

let work;
let context;
const pages = {};

// Appointments on one chair, one a day, on the weekdays of four months: every
// day keeps most of its slots free, far more rows than a page carries as markup.
function fourMonths() {
  const recs = [];
  for (let d = new Date(Date.UTC(2026, 3, 1)); d < new Date(Date.UTC(2026, 7, 1)); d.setUTCDate(d.getUTCDate() + 1)) {
    if (d.getUTCDay() === 0) continue;
    const m = String(d.getUTCMonth() + 1).padStart(2, '0');
    const day = String(d.getUTCDate()).padStart(2, '0');
    recs.push({ 予約日: `令和8.${m}.${day}`, 開始: '10:00', 終了: '10:30', 患者No: String(1000 + recs.length),
                氏名: '山田花子', スタッフ: '', チェア: 'DH1', 処置名: 'SC' });
  }
  return recs;
}

before(async () => {
  assert.ok(reportHtml, 'REPORT_HTML must name the report_html command');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sorune-day-index-'));
  const home = path.join(work, 'home');
  fs.mkdirSync(path.join(home, 'sorune'), { recursive: true });
  fs.copyFileSync(path.join(resources, 'sample', 'sorune', '医院設定.json'), path.join(home, 'sorune', '医院設定.json'));
  const env = { ...process.env, SORUNE_HOME: home };
  pages.sample = path.join(work, 'sample.html');
  execFileSync(reportHtml, [path.join(resources, 'sample', '予約一覧_サンプル.pdf'),
                            path.join(resources, 'sample', '勤務予定表_サンプル.pdf'), pages.sample], { env });
  const list = path.join(work, 'four_months.json');
  fs.writeFileSync(list, JSON.stringify(fourMonths()));
  pages.long = path.join(work, 'long.html');
  execFileSync(reportHtml, [list, pages.long], { env });

  fs.mkdirSync(artifacts, { recursive: true });
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (context) await context.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// Each card as the reader sees it: shown or not, its day and level class.
async function cards(page) {
  return page.$$eval('div.card', (cs) =>
    cs.map((c) => ({ day: c.dataset.day, cls: c.classList[1], shown: c.getClientRects().length > 0 })));
}

async function chips(page) {
  return page.$$eval('.dchip:not(.all)', (bs) =>
    bs.map((b) => ({ day: b.dataset.day, n: Number(b.querySelector('.dc-n').textContent.replace('件', '')),
                     worst: b.classList[1], today: b.classList.contains('today') })));
}

const RANK = { err: 0, warn: 1, note: 2 };

test('day index: one chip per day with findings, its count and its worst level', async () => {
  const { page, errors } = await openPage(context, pages.sample, 1280);
  assert.equal(await page.locator('#day-index').isVisible(), true);
  const all = await cards(page);
  const index = await chips(page);
  const days = [...new Set(all.map((c) => c.day))];
  assert.deepEqual(index.map((c) => c.day).sort(), days.sort());
  for (const chip of index) {
    const of = all.filter((c) => c.day === chip.day);
    assert.equal(chip.n, of.length, chip.day);
    assert.equal(chip.worst, of.map((c) => c.cls).sort((a, b) => RANK[a] - RANK[b])[0], chip.day);
  }
  assert.ok(index.length >= 5, 'the sample clinic has findings on several days');
  assert.deepEqual(errors, []);
  await page.close();
});

test('day index: a chip, the level filter, both, and back to all', async () => {
  const { page, errors, requests } = await openPage(context, pages.sample, 1280);
  const all = await cards(page);
  const shownCards = async () => (await cards(page)).filter((c) => c.shown);
  const status = page.locator('.idx-status');
  assert.equal((await shownCards()).length, all.length);

  // The day with the most findings, chosen with the keyboard.
  const index = await chips(page);
  const busiest = index.reduce((a, b) => (b.n > a.n ? b : a));
  const chip = page.locator(`.dchip[data-day="${busiest.day}"]`);
  await chip.focus();
  await page.keyboard.press('Enter');
  assert.equal(await chip.getAttribute('aria-pressed'), 'true');
  let shown = await shownCards();
  assert.equal(shown.length, busiest.n);
  assert.ok(shown.every((c) => c.day === busiest.day));
  assert.match(await status.textContent(), new RegExp(`^${busiest.n}件を表示中`));

  // The level filter alone, then with the day.
  await page.locator('.dchip.all').click();
  await page.locator('.lvb.warn').click();
  shown = await shownCards();
  assert.equal(shown.length, Number(await page.locator('.count.warn .n').textContent()));
  assert.ok(shown.every((c) => c.cls === 'warn'));
  const warnDay = shown[0].day;
  await page.locator(`.dchip[data-day="${warnDay}"]`).click();
  shown = await shownCards();
  assert.deepEqual(shown, all.filter((c) => c.day === warnDay && c.cls === 'warn').map((c) => ({ ...c, shown: true })));

  // A combination without findings says so.
  const noErrDay = index.find((c) => !all.some((x) => x.day === c.day && x.cls === 'err'));
  if (noErrDay) {
    await page.locator(`.dchip[data-day="${noErrDay.day}"]`).click();
    await page.locator('.lvb.err').click();
    assert.equal((await shownCards()).length, 0);
    assert.equal(await status.textContent(), 'この条件の指摘はありません');
  }

  // Back to all: the same chip pressed again, then すべて.
  const pressedDay = await page.locator('.dchip[aria-pressed="true"]').getAttribute('data-day');
  await page.locator(`.dchip[data-day="${pressedDay}"]`).click();
  assert.equal(await page.locator('.dchip.all').getAttribute('aria-pressed'), 'true');
  await page.locator('.lvb.all').click();
  assert.equal((await shownCards()).length, all.length);

  // Nothing but the page itself and its embedded pictures.
  const own = pathToFileURL(pages.sample).href;
  assert.deepEqual(requests.filter((u) => u !== own && !u.startsWith('data:')), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('day index: without script every card shows and the index stays hidden', async () => {
  const browser = await chromium.launch({ executablePath, args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const page = await (await browser.newContext({ javaScriptEnabled: false })).newPage();
    await page.goto(pathToFileURL(pages.sample).href);
    assert.equal(await page.locator('#day-index').isVisible(), false);
    const all = await cards(page);
    assert.ok(all.length > 0 && all.every((c) => c.shown));
  } finally {
    await browser.close();
  }
});

for (const width of [375, 1280]) {
  test(`day index at ${width} px: no sideways scrolling, screenshots`, async () => {
    const { page, errors } = await openPage(context, pages.sample, width);
    const fits = () => page.evaluate(() => document.scrollingElement.scrollWidth <= document.scrollingElement.clientWidth);
    assert.ok(await fits());
    await page.locator('#day-index').screenshot({ path: path.join(artifacts, `day-index-${width}.png`) });
    await page.screenshot({ path: path.join(artifacts, `day-index-${width}-page.png`) });
    await page.locator('.dchip:not(.all)').nth(1).click();
    await page.locator('.lvb.warn').click();
    assert.ok(await fits());
    await page.screenshot({ path: path.join(artifacts, `day-index-${width}-filtered.png`) });
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// Every chip of the index where a finger can reach it on a phone: within
// the page's width, and shown (not clipped by an inner box) once the page
// itself is scrolled to it.
test('day index at 375 px: every chip within the width and reached by scrolling the page', async () => {
  for (const which of ['sample', 'long']) {
    const { page, errors } = await openPage(context, pages[which], 375);
    const reach = await page.evaluate(() => {
      const box = document.querySelector('.dchips');
      const out = { inner: box.scrollHeight - box.clientHeight, chips: [] };
      for (const chip of document.querySelectorAll('.dchip')) {
        const before = chip.getBoundingClientRect();
        window.scrollTo(0, before.top + window.scrollY - window.innerHeight / 2);
        const r = chip.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        out.chips.push({ day: chip.dataset.day, left: r.left, right: r.right, top: r.top, bottom: r.bottom,
                         hit: chip.contains(hit), width: document.documentElement.clientWidth,
                         height: window.innerHeight });
      }
      return out;
    });
    assert.ok(reach.inner <= 1, `${which}: the chips scroll inside their box by ${reach.inner} px`);
    assert.ok(reach.chips.length >= (which === 'long' ? 90 : 5), `${which}: ${reach.chips.length} chips`);
    for (const c of reach.chips) {
      assert.ok(c.left >= 0 && c.right <= c.width, `${which} ${c.day}: ${c.left}..${c.right} of ${c.width} px`);
      assert.ok(c.top >= 0 && c.bottom <= c.height, `${which} ${c.day}: not in view after scrolling`);
      assert.ok(c.hit, `${which} ${c.day}: hidden under something else`);
    }
    if (which === 'sample') {
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.locator('#day-index').screenshot({ path: path.join(artifacts, 'day-index-375-all-chips.png') });
    }
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('print: every card, no index, the clinic in the header; A4 PDF', async () => {
  const { page, errors } = await openPage(context, pages.sample, 1280);
  await page.locator('.dchip:not(.all)').first().click();
  await page.locator('.lvb.err').click();
  assert.ok((await cards(page)).some((c) => !c.shown), 'the filter hides cards on screen');
  await page.emulateMedia({ media: 'print' });
  assert.ok((await cards(page)).every((c) => c.shown), 'paper shows every card');
  assert.equal(await page.locator('#day-index').isVisible(), false);
  const clinic = JSON.parse(fs.readFileSync(path.join(resources, 'sample', 'sorune', '医院設定.json'), 'utf8')).clinic_name;
  assert.equal(await page.locator('header .print-clinic').textContent(), clinic);
  assert.equal(await page.locator('header .print-clinic').isVisible(), true);
  await page.emulateMedia({ media: 'screen' });
  assert.equal(await page.locator('header .print-clinic').isVisible(), false);
  await page.emulateMedia({ media: null });  // page.pdf prints with the print rules unless screen is emulated
  const pdf = await page.pdf({ format: 'A4', path: path.join(artifacts, 'result-print.pdf') });
  assert.equal(pdf.subarray(0, 5).toString(), '%PDF-');
  assert.deepEqual(errors, []);
  await page.close();
});

test('long period: a day opened by click or otherwise shows its rows, agreeing with its summary', async () => {
  const source = fs.readFileSync(pages.long, 'utf8');
  assert.ok(!source.includes('<span class="dots"><span class="dot'), 'rows come from data');
  const { page, errors } = await openPage(context, pages.long, 1280);
  const days = page.locator('details.day');
  const n = await days.count();
  assert.ok(n >= 90, `${n} day cards`);
  const step = Number(await page.locator('.days').getAttribute('data-slot-min'));
  for (const i of [0, 1, n - 1]) {
    const day = days.nth(i);
    if (i === 1) await day.evaluate((d) => (d.open = true));
    else await day.locator('summary').click();
    await day.locator('.slot').first().waitFor();
    const rows = await day.locator('.day-body > .slots:first-child .slot').evaluateAll((rs) => rs.map((r) => ({
      cnt: r.querySelector('.cnt').textContent,
      on: r.querySelectorAll('.dot.on').length,
      off: r.querySelectorAll('.dot.off').length,
      free: r.querySelector('.free')?.textContent ?? '',
    })));
    let freeUnits = 0;
    for (const r of rows) {
      const [book, cap] = r.cnt.split('/').map(Number);
      assert.equal(r.on, Math.min(book, cap));
      assert.equal(r.off, cap - book);
      assert.ok(r.off > 0);
      const names = r.free.replace(/^空き: /, '').split(', ').filter(Boolean);
      assert.ok(names.length > 0 && names.length <= r.off, r.free);
      freeUnits += r.off;
    }
    const empty = await day.locator('.d-empty').textContent();
    assert.equal(empty, `空き ${(freeUnits * step) / 60}時間`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});
