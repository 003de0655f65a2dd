// 確認済み on the result page, in Chromium: a card marked with a reason is
// written into 確認済み.json in the data folder (bytes checked on disk), the
// card folds into 確認済み（N件） and every count on the page follows it, a
// mark is undone from there, and each way a write can fail says so on the
// page. Without the File System Access API (Firefox) the page downloads the
// very bytes it would have written in place.
//
// Headless Chromium shows no file window, so the file windows are stood in
// for (fake_files.mjs) with real files behind them; the whole way through
// the real save window, the next checks and the browser's own question on a
// later visit runs in a shown Chromium on a virtual X display (display.mjs),
// when Xvfb and xdotool are there.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { openPage } from './open_page.mjs';
import { answer, fakeFileWindows, question } from './fake_files.mjs';
import { allowing, displaySkip, saveInFileWindow, startDisplay } from './display.mjs';

const sorune = process.env.SORUNE_EXE;
const resources = process.env.RESOURCES;
const artifacts = process.env.BROWSER_ARTIFACTS || path.join(process.cwd(), 'artifacts');
const executablePath = process.env.SORUNE_CHROMIUM || '/usr/bin/chromium';
const BROWSER_ARGS = ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
// The browser's clock on the day the staff mark findings: the `at` of a mark.
const MARKED_ON = new Date(2026, 5, 30, 10, 0, 0);
const AT = '2026-06-30';
// The day of the checks: before every day of the sample list.
const CHECK_DAY = '2026-06-30';

let work;
let context;
let home;
let dataDir;
let marksFile;

function envFor(homeDir) {
  const env = { ...process.env, HOME: homeDir, SORUNE_HOME: homeDir };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
}

// The checks run on a clock of their own (libfaketime preloaded, without
// its wrapper, whose named semaphores collide between runs side by side),
// so that the sample list's days lie ahead of them and their marks hold.
const FAKETIME_LIB = ['/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1', '/usr/lib/faketime/libfaketime.so.1']
  .find((f) => fs.existsSync(f));
const NO_FAKETIME = FAKETIME_LIB ? false : 'libfaketime not found (scripts/install-deps.sh installs it)';

before(async () => {
  if (NO_FAKETIME) return;
  assert.ok(sorune && resources, 'SORUNE_EXE and RESOURCES must be set');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sorune-marks-'));
  home = path.join(work, 'home');
  fs.mkdirSync(path.join(home, 'Desktop'), { recursive: true });
  fs.mkdirSync(path.join(work, 'bin'));
  fs.writeFileSync(path.join(work, 'bin', 'xdg-open'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  execFileSync(sorune, ['--setup'], { env: checkEnv(), stdio: 'pipe' });
  dataDir = path.join(home, 'sorune');
  fs.copyFileSync(path.join(resources, 'sample', 'sorune', '医院設定.json'), path.join(dataDir, '医院設定.json'));
  fs.copyFileSync(path.join(resources, 'sample', '勤務予定表_サンプル.pdf'), path.join(home, 'Desktop', '勤務予定表_サンプル.pdf'));
  marksFile = path.join(dataDir, '確認済み.json');
  fs.mkdirSync(artifacts, { recursive: true });
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath, headless: true, acceptDownloads: true, args: ['--headless', ...BROWSER_ARGS],
  });
});

after(async () => {
  if (context) await context.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// The marks file as the page writes it: two spaces per level, members in
// the order of the fixed form, characters outside ASCII as they are.
const marksText = (marks, extra = {}) => JSON.stringify({ version: 1, marks, ...extra }, null, 2);

// The manual check (`sorune` without arguments) of the sample list dropped
// into the drop folder, on the clock of CHECK_DAY, one minute later each
// time: its result page, which reads the marks file as it stands then.
let checks = 0;
function checkEnv() {
  const env = envFor(home);
  // A stand-in browser opener.
  env.PATH = `${path.join(work, 'bin')}:/usr/bin:/bin`;
  env.DONT_FAKE_MONOTONIC = '1';
  env.ASAN_OPTIONS = [env.ASAN_OPTIONS, 'verify_asan_link_order=0'].filter(Boolean).join(':');
  return env;
}
const pagesNow = () => fs.readdirSync(dataDir).filter((f) => /^ミオラ結果_.*\.html$/.test(f));
function checkedPage(list = path.join(resources, 'sample', '予約一覧_サンプル.pdf'), name = '予約一覧.pdf') {
  const before = new Set(pagesNow());
  fs.copyFileSync(list, path.join(home, 'Desktop', 'sorune_取込', name));
  const clock = `@${CHECK_DAY} 18:${String(checks++).padStart(2, '0')}:00`;
  const env = { ...checkEnv(), FAKETIME: clock, LD_PRELOAD: [FAKETIME_LIB, process.env.LD_PRELOAD].filter(Boolean).join(':') };
  execFileSync(sorune, [], { env, stdio: 'pipe' });
  const made = pagesNow().filter((f) => !before.has(f));
  assert.equal(made.length, 1, `one page from the check: ${fs.readFileSync(path.join(dataDir, 'watch_log.txt'), 'utf8')}`);
  return path.join(dataDir, made[0]);
}

// The page in the browser, its clock on MARKED_ON; the file windows stood
// in for unless `api` is false (then the API is missing, as in Firefox).
async function open(file, width = 1280, { api = true } = {}) {
  let windows = null;
  const { page, errors } = await openPage(context, file, width, async (p) => {
    await p.clock.setFixedTime(MARKED_ON);
    if (api) {
      windows = await fakeFileWindows(p);
    } else {
      await p.addInitScript(() => {
        delete window.showOpenFilePicker;
        delete window.showSaveFilePicker;
      });
    }
  });
  return { page, errors, windows };
}

// Every count on the page and the lists they stand beside.
function pageState(page) {
  return page.evaluate(() => {
    const cards = [...document.querySelectorAll('.card[data-key]')];
    const open = cards.filter((c) => !c.classList.contains('handled') && !c.classList.contains('gone'));
    const num = (sel) => { const n = document.querySelector(sel); return n ? parseInt(n.textContent, 10) : null; };
    const counted = { err: 'エラー', warn: '警告', note: '注意' };
    const level = (c) => ['err', 'warn', 'note'].find((k) => c.classList.contains(k) && c.querySelector('.lv').textContent.trim() === counted[k]);
    const chips = {};
    document.querySelectorAll('.dchip[data-day]:not(.all)').forEach((b) => {
      chips[b.dataset.day] = { n: parseInt(b.querySelector('.dc-n').textContent, 10), worst: ['err', 'warn', 'note', 'none'].find((k) => b.classList.contains(k)) };
    });
    const openChips = {};
    const rank = { err: 0, warn: 1, note: 2 };
    open.forEach((c) => {
      const d = openChips[c.dataset.day] ||= { n: 0, worst: 'none' };
      d.n++;
      const lv = ['err', 'warn', 'note'].find((k) => c.classList.contains(k));
      if (d.worst === 'none' || rank[lv] < rank[d.worst]) d.worst = lv;
    });
    const handled = document.getElementById('handled-list');
    const headline = document.getElementById('banner-count');
    const alert = headline && headline.closest('.banner').classList.contains('alert');
    return {
      banner: headline ? parseInt(headline.textContent, 10) : null,
      bannerList: headline ? open.filter((c) => c.classList.contains('err') === alert).length : null,
      counts: { err: num('.count.err .n'), warn: num('.count.warn .n'), note: num('.count.note .n') },
      openCounts: Object.fromEntries(['err', 'warn', 'note'].map((k) => [k, open.filter((c) => level(c) === k).length])),
      newCount: num('#new-count'),
      openNew: open.filter((c) => c.querySelector('.card-head .new')).length,
      chips,
      openChips,
      handledN: handled ? parseInt(handled.querySelector('summary .n').textContent, 10) : 0,
      handledKeys: handled ? [...handled.querySelectorAll('.card.handled')].map((c) => c.dataset.key) : [],
      openKeys: open.map((c) => c.dataset.key),
      handledInList: cards.filter((c) => c.classList.contains('handled')).every((c) => c.closest('#handled-list')),
    };
  });
}

// Every count stands beside its list: the counter boxes, the new count and
// the day chips count the open cards, 確認済み（N件） the folded ones.
function assertConsistent(s, what) {
  assert.deepEqual(s.counts, s.openCounts, `${what}: counter boxes`);
  assert.equal(s.banner, s.bannerList, `${what}: the banner's headline`);
  if (s.newCount !== null) assert.equal(s.newCount, s.openNew, `${what}: new count`);
  for (const [day, chip] of Object.entries(s.chips)) {
    assert.deepEqual(chip, s.openChips[day] || { n: 0, worst: 'none' }, `${what}: chip ${day}`);
  }
  assert.equal(s.handledN, s.handledKeys.length, `${what}: 確認済み（N件）`);
  assert.ok(s.handledInList, `${what}: every handled card folded`);
}

const cardOf = (page, key) => page.locator(`.card[data-key="${key}"]`);

// The key, day, level and new mark of the open card at `index`.
async function openCard(page, index, sel = '') {
  const card = page.locator(`.card[data-key]:not(.handled):not(.gone)${sel}`).nth(index);
  return card.evaluate((c) => ({
    key: c.dataset.key, day: c.dataset.day, lv: ['err', 'warn', 'note'].find((k) => c.classList.contains(k)),
    isNew: !!c.querySelector('.card-head .new'),
  }));
}

// Opens the card's reason picker, chooses `reason` among the ready ones or
// types it, and confirms.
async function markCard(page, key, reason, { typed = false } = {}) {
  const card = cardOf(page, key);
  await card.locator('.mark-open').click();
  if (typed) await card.locator('.mark-text').fill(reason);
  else if (reason) await card.getByRole('button', { name: reason, exact: true }).click();
  await card.locator('.mark-ok').click();
}

// 「確認済みを取り消す」 on a folded card, the folded list opened first as
// the staff would.
async function undo(page, key) {
  const list = page.locator('#handled-list');
  if (!(await list.evaluate((d) => d.open))) await list.locator('> summary').click();
  await cardOf(page, key).locator('.mark-undo').click();
}

const folded = (page, key) => page.waitForFunction((k) => !!document.querySelector(`#handled-list .card.handled[data-key="${k}"]`), key);
const unfolded = (page, key) => page.waitForFunction((k) => {
  const c = document.querySelector(`.card[data-key="${k}"]`);
  return c && !c.classList.contains('handled') && !c.closest('#handled-list');
}, key);

async function message(page, re) {
  await page.waitForFunction((src) => {
    const m = document.querySelector('.marks-msg');
    return m && !m.hidden && new RegExp(src).test(m.textContent);
  }, re.source, { timeout: 15000 });
  return page.locator('.marks-msg-text').textContent();
}

async function fits(page, what) {
  const fit = await page.evaluate(() => ({ body: document.body.scrollWidth, root: document.documentElement.scrollWidth, inner: window.innerWidth }));
  assert.ok(fit.body <= fit.inner && fit.root <= fit.inner, `${what}: ${JSON.stringify(fit)}`);
}

async function shots(page, name, target) {
  for (const width of [375, 1280]) {
    await page.setViewportSize({ width, height: 900 });
    await target().scrollIntoViewIfNeeded();
    await fits(page, `${name} at ${width}`);
    await page.screenshot({ path: path.join(artifacts, `marks-${name}-${width}.png`) });
  }
  await page.setViewportSize({ width: 1280, height: 900 });
}

const diff = (a, b) => Object.fromEntries(Object.keys(a).map((k) => [k, b[k] - a[k]]));

test('marked with a reason: written in place, the card folds, the counts follow, and undo takes it back', { skip: NO_FAKETIME }, async () => {
  fs.rmSync(marksFile, { force: true });
  const { page, errors, windows } = await open(checkedPage());
  const start = await pageState(page);
  assertConsistent(start, 'at first');
  assert.ok(start.openKeys.length >= 10, 'the sample clinic has many findings');
  const first = await openCard(page, 0);
  const second = await openCard(page, 0, '.warn');

  // The picker: ready reasons, one chosen, and free text.
  const card = cardOf(page, first.key);
  await card.locator('.mark-open').click();
  assert.equal(await card.locator('.mark-pick').isVisible(), true);
  assert.deepEqual(await card.locator('.mark-reason').allTextContents(), ['意図した予約です', '患者さんに確認しました', '修正済みです']);
  await card.getByRole('button', { name: '患者さんに確認しました', exact: true }).click();
  assert.equal(await card.locator('.mark-text').inputValue(), '患者さんに確認しました');
  assert.deepEqual(await card.locator('.mark-reason').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-pressed'))), ['false', 'true', 'false']);
  await shots(page, 'picker', () => card);

  // The browser asks where the file goes once, naming the data folder.
  windows.answers.save.push(marksFile);
  await card.locator('.mark-ok').click();
  const asked = await question(page);
  assert.ok(asked.includes(dataDir), asked);
  await answer(page, '保存する場所を選ぶ');
  await folded(page, first.key);
  assert.equal(await message(page, /確認済みにしました/), `確認済みにしました（${marksFile} に書きました）。次のチェックからも、この指摘は「確認済み」にたたまれます。`);
  const m1 = { key: first.key, day: first.day, reason: '患者さんに確認しました', at: AT };
  assert.equal(fs.readFileSync(marksFile, 'utf8'), marksText([m1]));
  assert.deepEqual(windows.windows, [{ kind: 'save', suggestedName: '確認済み.json', startIn: null }]);
  assert.equal(await card.locator('.handled-note').textContent(), '確認済み 6/30（患者さんに確認しました）');

  const one = await pageState(page);
  assertConsistent(one, 'one folded');
  assert.deepEqual(diff(start.counts, one.counts), { err: first.lv === 'err' ? -1 : 0, warn: first.lv === 'warn' ? -1 : 0, note: first.lv === 'note' ? -1 : 0 });
  assert.equal(one.chips[first.day].n, start.chips[first.day].n - 1);
  if (start.newCount !== null) assert.equal(one.newCount, start.newCount - (first.isNew ? 1 : 0));
  assert.deepEqual(one.handledKeys, [first.key]);

  // A second mark with a typed reason: asked nothing more, added after the first.
  await markCard(page, second.key, '院長の指示で "二重" に', { typed: true });
  await folded(page, second.key);
  const m2 = { key: second.key, day: second.day, reason: '院長の指示で "二重" に', at: AT };
  assert.equal(fs.readFileSync(marksFile, 'utf8'), marksText([m1, m2]));
  assert.equal(windows.windows.length, 1, 'asked for the file once');

  // Another page wrote meanwhile: its mark and its unknown member stay, a
  // mark of a day long past goes, and the undone mark leaves the file.
  const other = { key: '0123456789abcdef', day: '令和8.12.24', reason: '', at: '2026-07-02' };
  const past = { key: 'fedcba9876543210', day: '令和7.01.06', reason: '古い', at: '2025-01-06' };
  fs.writeFileSync(marksFile, marksText([m1, past, m2, other], { memo: '受付メモ' }));
  await undo(page, first.key);
  await unfolded(page, first.key);
  assert.equal(await message(page, /取り消しました/), `確認済みを取り消しました（${marksFile} から消しました）。`);
  assert.equal(fs.readFileSync(marksFile, 'utf8'), marksText([m2, other], { memo: '受付メモ' }));
  const back = await pageState(page);
  assertConsistent(back, 'one undone');
  assert.deepEqual(back.openKeys, start.openKeys.filter((k) => k !== second.key), 'back where it stood');
  assert.equal(await cardOf(page, first.key).locator('.mark-open').isVisible(), true, 'it can be marked again');
  assert.equal(await cardOf(page, first.key).locator('.handled-note').count(), 0);

  await shots(page, 'folded', () => page.locator('#handled-list'));
  assert.deepEqual(errors, []);
  await page.close();
});

test('a failed write says why on the page, and the card and the file stay as they were', { skip: NO_FAKETIME }, async () => {
  const broken = '{"version": 1, "marks": [';
  const cases = [
    { what: 'the staff stop at the question', file: null, stop: true, says: /^確認済みにはしていません。$/ },
    { what: 'a broken file', file: broken, says: /確認済み.json」を読み取れません: .*書き込むと中身が失われるため、確認済みにはしていません。/ },
    { what: 'another version', file: '{"version": 2, "marks": []}', says: /知らない形（version 2）.*確認済みにはしていません/ },
    { what: 'marks that are no list', file: '{"version": 1, "marks": {}}', says: /「marks」が一覧（\[ \]）ではありません/ },
    { what: 'another file chosen', file: null, choose: '確認済み (1).json', says: /選ばれたファイルは「確認済み \(1\)\.json」でした。soruneが読むのは .*確認済み\.json だけです/ },
    { what: 'the disk refuses the write', file: marksText([]), failWrites: 'ディスクがいっぱいです', says: /「確認済み.json」に書き込めませんでした（.*ディスクがいっぱいです.*）。確認済みにはしていません/ },
  ];
  for (const c of cases) {
    fs.rmSync(marksFile, { force: true });
    if (c.file !== null) fs.writeFileSync(marksFile, c.file);
    const { page, errors, windows } = await open(checkedPage());
    const start = await pageState(page);
    const target = await openCard(page, 0);
    windows.failWrites = c.failWrites || null;
    const chosen = path.join(dataDir, c.choose || '確認済み.json');
    windows.answers[fs.existsSync(marksFile) && start.handledN > 0 ? 'open' : 'save'].push(chosen);
    await markCard(page, target.key, '意図した予約です');
    await question(page);
    await answer(page, c.stop ? 'やめる' : '保存する場所を選ぶ');
    assert.match(await message(page, /./), c.says, c.what);
    assert.equal(await page.locator('.marks-msg').evaluate((m) => m.classList.contains('bad')), true, c.what);
    assert.equal(fs.existsSync(marksFile) ? fs.readFileSync(marksFile, 'utf8') : null, c.file, `${c.what}: the file as it was`);
    assert.equal(fs.existsSync(chosen) && chosen !== marksFile, false, `${c.what}: nothing written elsewhere`);
    assert.deepEqual(await pageState(page), start, `${c.what}: the page as it was`);
    assert.deepEqual(errors, [], c.what);
    await page.close();
  }
});

test('without the API the download holds the bytes the page writes in place, and says where it belongs', { skip: NO_FAKETIME }, async () => {
  // A file holding a mark of a day outside the page, as a check leaves it.
  const kept = { key: '00000000000000aa', day: '令和8.12.25', reason: '', at: '2026-07-01' };
  const before = marksText([kept]);
  const inPlace = {};
  for (const api of [true, false]) {
    fs.writeFileSync(marksFile, before);
    const { page, errors, windows } = await open(checkedPage(), 1280, { api });
    const target = await openCard(page, 1);
    if (api) {
      windows.answers.open.push(marksFile);
      await markCard(page, target.key, '修正済みです');
      await answer(page, 'ファイルを選ぶ');
      await folded(page, target.key);
      inPlace.mark = fs.readFileSync(marksFile, 'utf8');
      await undo(page, target.key);
      await unfolded(page, target.key);
      inPlace.undo = fs.readFileSync(marksFile, 'utf8');
      assert.equal(inPlace.mark, marksText([kept, { key: target.key, day: target.day, reason: '修正済みです', at: AT }]));
      assert.equal(inPlace.undo, before);
    } else {
      const [download] = await Promise.all([page.waitForEvent('download'), markCard(page, target.key, '修正済みです')]);
      assert.equal(download.suggestedFilename(), '確認済み.json');
      assert.equal(fs.readFileSync(await download.path(), 'utf8'), inPlace.mark, 'the same bytes as in place');
      await folded(page, target.key);
      const said = await message(page, /ダウンロードしました/);
      assert.equal(said, `「確認済み.json」をダウンロードしました（ダウンロードのフォルダ）。それを「sorune」フォルダ（${dataDir}）に移して、前からある 確認済み.json と置き換えてください（なければそのまま入れてください）。置き換えると、次のチェックからこの指摘は「確認済み」にたたまれます。`);
      assertConsistent(await pageState(page), 'folded after the download');
      await shots(page, 'download', () => page.locator('.marks-msg'));
      const [again] = await Promise.all([page.waitForEvent('download'), undo(page, target.key)]);
      assert.equal(fs.readFileSync(await again.path(), 'utf8'), inPlace.undo, 'undone: the same bytes as in place');
      await unfolded(page, target.key);
      assert.equal(fs.readFileSync(marksFile, 'utf8'), before, 'the page never touched the file');
    }
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// A list in the clinic's own CSV export, read through an import
// configuration of the data folder: one patient booked on two chairs at
// once (the finding the staff mark), and a chair shared by two patients.
const CONFIG = JSON.stringify({ name: 'テスト予約', encoding: 'utf-8-sig', columns: {
  予約日: '予約日', 開始: '開始', 終了: '終了', 患者No: '患者No', 氏名: '氏名', スタッフ: 'スタッフ', チェア: 'チェア', 処置名: '処置名' } });
function csvList(name, secondChair) {
  const file = path.join(work, name);
  fs.writeFileSync(file, ['予約日,開始,終了,患者No,氏名,スタッフ,チェア,処置名',
    '2026/7/6,10:00,10:30,5001,試験　一郎,院長,Dr1,CR',
    `2026/7/6,${secondChair},5001,試験　一郎,副院長,Dr2,CR`,
    '2026/7/7,14:00,14:30,5003,試験　三郎,院長,Dr1,CR',
    '2026/7/7,14:00,14:30,5004,試験　四郎,副院長,Dr1,CR', ''].join('\n'));
  return file;
}
// The key of the card of the patient booked twice, and whether it is open,
// new or handled.
function twiceBooked(page) {
  return page.evaluate(() => [...document.querySelectorAll('.card[data-key]')]
    .filter((c) => c.querySelector('.cat').textContent === '患者二重予約' && c.querySelector('.card-body').textContent.includes('(5001)'))
    .map((c) => ({ key: c.dataset.key, day: c.dataset.day, handled: c.classList.contains('handled'), gone: c.classList.contains('gone'),
                   isNew: !!c.querySelector('.card-head .new'), note: c.querySelector('.handled-note')?.textContent ?? null })));
}

test('the next check folds the marked finding, and once its booking moves the finding is new again', { skip: NO_FAKETIME }, async () => {
  fs.rmSync(marksFile, { force: true });
  fs.writeFileSync(path.join(dataDir, '取り込み設定', 'テスト予約.json'), CONFIG);
  const list = csvList('a.csv', '10:00,10:30');
  let { page, errors, windows } = await open(checkedPage(list, '予約.csv'));
  const [first] = await twiceBooked(page);
  assert.equal(first.handled, false);
  windows.answers.save.push(marksFile);
  await markCard(page, first.key, '意図した予約です');
  await answer(page, '保存する場所を選ぶ');
  await folded(page, first.key);
  assert.equal(fs.readFileSync(marksFile, 'utf8'), marksText([{ key: first.key, day: '令和8.07.06', reason: '意図した予約です', at: AT }]));
  assert.deepEqual(errors, []);
  await page.close();

  // The same list checked again: that finding folded, counted nowhere.
  ({ page, errors } = await open(checkedPage(list, '予約.csv')));
  assert.deepEqual(await twiceBooked(page), [{ ...first, handled: true, isNew: false, note: '確認済み 6/30（意図した予約です）' }]);
  let s = await pageState(page);
  assertConsistent(s, 'the next check');
  assert.deepEqual(s.handledKeys, [first.key]);
  assert.equal(s.openKeys.includes(first.key), false);
  assert.deepEqual(errors, []);
  await page.close();

  // Its second booking moved a quarter of an hour: another finding, new,
  // and the mark no longer holds.
  ({ page, errors } = await open(checkedPage(csvList('b.csv', '10:15,10:45'), '予約.csv')));
  const now = await twiceBooked(page);
  assert.equal(now.filter((c) => !c.gone).length, 1, JSON.stringify(now));
  const moved = now.find((c) => !c.gone);
  assert.notEqual(moved.key, first.key);
  assert.deepEqual({ ...moved, key: null }, { key: null, day: '令和8.07.06', handled: false, gone: false, isNew: true, note: null });
  s = await pageState(page);
  assertConsistent(s, 'after the booking moved');
  assert.deepEqual(s.handledKeys, []);
  assert.ok(s.newCount >= 1);
  assert.deepEqual(errors, []);
  await page.close();
});

// ---- a shown Chromium on a virtual X display --------------------------------
// The same way as above, through the browser's real save window and its
// real question on a later visit. (The download where the API is missing is
// the download test above: the browser makes no window for it.)

test('with a display: the real save window writes 確認済み.json, the next check folds the finding, a moved booking brings it back, and undo on a later visit asks the browser first',
  { skip: NO_FAKETIME || displaySkip }, async () => {
    fs.rmSync(marksFile, { force: true });
    fs.writeFileSync(path.join(dataDir, '取り込み設定', 'テスト予約.json'), CONFIG);
    const list = csvList('shown-a.csv', '10:00,10:30');
    const movedList = csvList('shown-b.csv', '10:20,10:50');
    const x = await startDisplay();
    let browser;
    let errors = [];
    // The browser's one window, on the page; its clock on MARKED_ON.
    async function visit(file) {
      if (!browser) {
        browser = await chromium.launchPersistentContext(path.join(work, 'profile-shown'), {
          executablePath, headless: false, env: x.env, args: [...BROWSER_ARGS, '--lang=ja'],
        });
        const page = browser.pages()[0] || await browser.newPage();
        await page.clock.setFixedTime(MARKED_ON);
        await page.setViewportSize({ width: 1280, height: 900 });
        page.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
        page.on('pageerror', (err) => errors.push(err.message));
      }
      const page = browser.pages()[0];
      errors = [];
      await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
      return page;
    }
    async function leave() {
      await browser.close();
      browser = null;
    }
    try {
      // Marked with a reason: the page names the data folder, the real save
      // window saves there under the name it suggests, and the file holds
      // the mark.
      let page = await visit(checkedPage(list, '予約.csv'));
      const [first] = await twiceBooked(page);
      assert.equal(first.handled, false);
      await markCard(page, first.key, '意図した予約です');
      assert.ok((await question(page)).includes(dataDir));
      await saveInFileWindow(x, () => answer(page, '保存する場所を選ぶ'), dataDir);
      await folded(page, first.key);
      assert.equal(await message(page, /確認済みにしました/), `確認済みにしました（${marksFile} に書きました）。次のチェックからも、この指摘は「確認済み」にたたまれます。`);
      const marked = marksText([{ key: first.key, day: '令和8.07.06', reason: '意図した予約です', at: AT }]);
      assert.equal(fs.readFileSync(marksFile, 'utf8'), marked);
      assertConsistent(await pageState(page), 'marked');
      assert.deepEqual(errors, []);

      // The next check folds it, counted nowhere.
      page = await visit(checkedPage(list, '予約.csv'));
      assert.deepEqual(await twiceBooked(page), [{ ...first, handled: true, isNew: false, note: '確認済み 6/30（意図した予約です）' }]);
      let s = await pageState(page);
      assertConsistent(s, 'the next check');
      assert.deepEqual(s.handledKeys, [first.key]);
      assert.deepEqual(errors, []);

      // Its second booking moved: another finding, new and open; the mark
      // stays in the file for the finding as it was.
      page = await visit(checkedPage(movedList, '予約.csv'));
      const moved = (await twiceBooked(page)).filter((c) => !c.gone);
      assert.equal(moved.length, 1, JSON.stringify(moved));
      assert.notEqual(moved[0].key, first.key);
      assert.deepEqual({ ...moved[0], key: null }, { key: null, day: '令和8.07.06', handled: false, gone: false, isNew: true, note: null });
      s = await pageState(page);
      assertConsistent(s, 'after the booking moved');
      assert.deepEqual(s.handledKeys, []);
      assert.equal(fs.readFileSync(marksFile, 'utf8'), marked);
      assert.deepEqual(errors, []);
      await leave();

      // A later visit, the booking back as it was: folded again. Undo goes
      // through the remembered file once the browser has asked, and the
      // check after it shows the finding open.
      page = await visit(checkedPage(list, '予約.csv'));
      const [back] = await twiceBooked(page);
      assert.equal(back.key, first.key);
      assert.equal(back.handled, true);
      await page.locator('#handled-list > summary').click();
      await allowing(x, cardOf(page, first.key).locator('.mark-undo'));
      await unfolded(page, first.key);
      assert.equal(await message(page, /取り消しました/), `確認済みを取り消しました（${marksFile} から消しました）。`);
      assert.equal(fs.readFileSync(marksFile, 'utf8'), marksText([]));
      s = await pageState(page);
      assertConsistent(s, 'undone');
      assert.ok(s.openKeys.includes(first.key));
      assert.deepEqual(errors, []);
      page = await visit(checkedPage(list, '予約.csv'));
      assert.deepEqual((await twiceBooked(page)).map((c) => ({ key: c.key, handled: c.handled })), [{ key: first.key, handled: false }]);
      assert.deepEqual(errors, []);
    } catch (e) {
      x.shot(path.join(artifacts, 'marks-display-failure.png'));
      throw e;
    } finally {
      if (browser) await browser.close().catch(() => {});
      x.stop();
    }
  });
