// The shipped help pages, "ようこそ.html" and "ソルネちゃんのQ&A.html", as
// the clinic meets them: copied side by side into a data folder with the
// settings screen and a result page. Checks that they stay self-contained
// (no request leaves the page, the mascot is the shipped picture), fit a
// phone and a desktop screen, link to each other and are linked from the
// result page, and that what the Q&A teaches matches the program: one answer
// per finding category, the settings keys, and a worked import example that
// the import command really reads. Screenshots go to BROWSER_ARTIFACTS.
//
// Environment: REPORT_HTML and SORUNE_IMPORT (the built commands).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { openPage } from './open_page.mjs';
import { embed, PICTURE_DIR } from '../../scripts/embed-mascot.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const resources = path.join(root, 'resources');
// The bundle folder the build laid out, with the screens it built.
const bundle = process.env.SCREENS || path.join(root, 'build', 'shell');
const fixtures = path.join(here, 'fixtures');
const artifacts = process.env.BROWSER_ARTIFACTS || path.join(here, 'artifacts');
const executablePath = process.env.SORUNE_CHROMIUM || '/usr/bin/chromium';
const WIDTHS = [375, 1280];

const WELCOME = 'ようこそ.html';
const QA = 'ソルネちゃんのQ&A.html';
const SETTINGS_SCREEN = 'sorune設定画面.html';
const IMPORT_SCREEN = '取り込み設定画面.html';
const RESULTS = '結果の一覧.html';
const HELP_PAGES = { welcome: WELCOME, qa: QA };

let work;
let dataDir;
let resultPage;
let context;
const leftPage = []; // every request that was not file: or data:

function readSource(file) {
  return fs.readFileSync(file, 'utf8');
}

function open(file, width = 1280) {
  return openPage(context, file, width);
}

// Windows-31J bytes of a text, from the browser's own decoder run backwards.
let cp932Table;
function encodeCp932(text) {
  if (!cp932Table) {
    cp932Table = new Map();
    const decoder = new TextDecoder('shift_jis', { fatal: true });
    for (let lead = 0x81; lead <= 0xfc; lead++) {
      if (lead > 0x9f && lead < 0xe0) continue;
      for (let trail = 0x40; trail <= 0xfc; trail++) {
        if (trail === 0x7f) continue;
        try {
          const ch = decoder.decode(Uint8Array.from([lead, trail]));
          if (!cp932Table.has(ch)) cp932Table.set(ch, [lead, trail]);
        } catch {
          // an unassigned code
        }
      }
    }
  }
  const bytes = [];
  for (const ch of text) {
    if (ch.codePointAt(0) < 0x80) bytes.push(ch.codePointAt(0));
    else {
      const pair = cp932Table.get(ch);
      assert.ok(pair, `"${ch}" has a Shift_JIS code`);
      bytes.push(...pair);
    }
  }
  return Buffer.from(bytes);
}

before(async () => {
  const reportHtml = process.env.REPORT_HTML;
  assert.ok(reportHtml, 'REPORT_HTML must name the report_html command');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sorune-help-'));
  const home = path.join(work, 'home');
  dataDir = path.join(home, 'sorune');
  fs.mkdirSync(dataDir, { recursive: true });
  // What setup leaves in the data folder: the pages side by side.
  for (const name of [WELCOME, QA, SETTINGS_SCREEN, IMPORT_SCREEN]) fs.copyFileSync(path.join(bundle, name), path.join(dataDir, name));
  fs.copyFileSync(path.join(fixtures, 'settings.json'), path.join(dataDir, '医院設定.json'));
  resultPage = path.join(dataDir, 'ミオラ結果_20260704_083015.html');
  execFileSync(reportHtml, [path.join(fixtures, 'records.json'), path.join(fixtures, 'shift.json'), resultPage], {
    env: { ...process.env, SORUNE_HOME: home },
  });
  // The list of results as a check leaves it beside the pages: the result
  // page above, and an unreadable file's page of an hour before.
  const data = path.join(work, 'results.json');
  fs.writeFileSync(data, JSON.stringify({ results: [
    { page: path.basename(resultPage), stamp: '20260704_083015', source: 'records.json', first_day: '令和8.07.06',
      last_day: '令和8.07.10', records: 12, findings: 9, errors: 2, new_count: 3, handled_count: 1 },
    { page: '読み取れませんでした_20260704_073000.html', stamp: '20260704_073000', source: '壊れた予約一覧.csv',
      unreadable: true, first_day: '', last_day: '', records: 0, findings: 0, errors: 0 },
  ] }));
  execFileSync(reportHtml, ['--results', data, path.join(dataDir, RESULTS)]);

  fs.mkdirSync(artifacts, { recursive: true });
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  // Nothing may leave the machine: every address but file: and data: is
  // noted and refused.
  const local = (url) => url.startsWith('file:') || url.startsWith('data:');
  context.on('request', (req) => {
    if (!local(req.url())) leftPage.push(req.url());
  });
  await context.route('**/*', (route) => (local(route.request().url()) ? route.continue() : route.abort()));
});

after(async () => {
  if (context) await context.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test('help pages: every picture is the shipped mascot, as the embedding script writes it', () => {
  for (const name of Object.values(HELP_PAGES)) {
    const source = readSource(path.join(resources, name));
    assert.equal(embed(source), source, `${name} holds what scripts/embed-mascot.mjs writes`);
    const tags = source.match(/<img\b[^>]*>/g) ?? [];
    assert.ok(tags.length >= 1, `${name} shows the mascot`);
    for (const tag of tags) {
      const picture = tag.match(/\bdata-picture="([^"]+)"/)?.[1];
      assert.ok(picture, `${name}: every picture names its file`);
      const src = tag.match(/\bsrc="data:image\/jpeg;base64,([^"]*)"/)?.[1];
      assert.ok(src, `${name}: ${picture} is embedded as a JPEG data URI`);
      assert.ok(Buffer.from(src, 'base64').equals(fs.readFileSync(path.join(PICTURE_DIR, picture))), `${name}: ${picture}`);
    }
    // Self-contained: no address outside the page except its siblings.
    for (const [, url] of source.matchAll(/\b(?:href|src)="([^"]*)"/g)) {
      assert.ok(/^(#|data:|ソルネちゃんのQ&amp;A\.html|sorune設定画面\.html|ようこそ\.html|取り込み設定画面\.html|結果の一覧\.html)/.test(url), `${name}: ${url.slice(0, 60)}`);
    }
  }
});

for (const [key, name] of Object.entries(HELP_PAGES)) {
  for (const width of WIDTHS) {
    test(`${name} at ${width} px: no errors, nothing leaves the page, nothing scrolls sideways`, async () => {
      const before = leftPage.length;
      const { page, errors } = await open(path.join(dataDir, name), width);
      const pictures = await page.$$eval('img', (imgs) => imgs.map((i) => i.complete && i.naturalWidth > 0));
      assert.ok(pictures.length >= 1 && pictures.every(Boolean), 'pictures decode');
      const fit = await page.evaluate(() => ({
        body: document.body.scrollWidth,
        root: document.documentElement.scrollWidth,
        inner: window.innerWidth,
      }));
      assert.ok(fit.body <= fit.inner && fit.root <= fit.inner, JSON.stringify(fit));
      await page.screenshot({ path: path.join(artifacts, `${key}-${width}.png`), fullPage: true });
      assert.deepEqual(errors, []);
      assert.deepEqual(leftPage.slice(before), []);
      await page.close();
    });
  }
}

test('welcome page: the three steps, the schedule, 済み and エラー, the reminder', async () => {
  const { page, errors } = await open(path.join(dataDir, WELCOME));
  const steps = page.locator('ol.steps > li');
  assert.equal(await steps.count(), 3);
  for (let i = 0; i < 3; i++) assert.equal(await steps.nth(i).locator('svg').count(), 1, `step ${i + 1} has its picture`);
  assert.match(await steps.nth(1).textContent(), /sorune_取込/);
  const text = await page.locator('body').textContent();
  for (const word of ['勤務予定表', 'デスクトップ', '済み', 'エラー', '8時', '1週間先', '1か月先', '4か月先']) {
    assert.ok(text.includes(word), word);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// Every link of a page that sits in the data folder leads to a page beside
// it (and to an anchor that exists there), which opens without errors.
for (const [key, name] of Object.entries(HELP_PAGES)) {
  test(`${name}: every link resolves in the data folder`, async () => {
    const { page, errors } = await open(path.join(dataDir, name));
    const links = await page.$$eval('a[href]', (as) => as.map((a) => ({ raw: a.getAttribute('href'), url: a.href })));
    assert.ok(links.length > 0);
    const targets = new Map();
    for (const { raw, url } of links) {
      const target = new URL(url);
      assert.equal(target.protocol, 'file:', raw);
      const file = fileURLToPath(target);
      assert.equal(path.dirname(file), dataDir, `${raw} stays in the data folder`);
      assert.ok(fs.existsSync(file), `${raw} names a file beside the page`);
      if (!targets.has(file)) targets.set(file, new Set());
      if (target.hash) targets.get(file).add(decodeURIComponent(target.hash.slice(1)));
    }
    const siblings = [...targets.keys()].map((f) => path.basename(f)).sort();
    for (const other of [WELCOME, QA, SETTINGS_SCREEN, IMPORT_SCREEN].filter((n) => n !== name)) {
      assert.ok(siblings.includes(other), `links to ${other}`);
    }

    for (const [file, ids] of targets) {
      const target = await open(file);
      for (const id of ids) assert.equal(await target.page.locator(`[id="${id}"]`).count(), 1, `${path.basename(file)}#${id}`);
      assert.deepEqual(target.errors, [], path.basename(file));
      await target.page.close();
    }
    // A real click follows the link the way a user would.
    const other = key === 'welcome' ? QA : WELCOME;
    await page.locator(`a[href="${other}"]`).first().click();
    await page.waitForLoadState('load');
    assert.equal(decodeURIComponent(path.basename(new URL(page.url()).pathname)), other);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

for (const width of WIDTHS) {
  test(`list of results at ${width} px: newest first, nothing scrolls sideways, screenshots`, async () => {
    const { page, errors } = await open(path.join(dataDir, RESULTS), width);
    const entries = await page.$$eval('li.res > a', (as) => as.map((a) => a.getAttribute('href')));
    assert.deepEqual(entries, [path.basename(resultPage), '読み取れませんでした_20260704_073000.html']);
    const fit = await page.evaluate(() => ({ root: document.documentElement.scrollWidth, inner: window.innerWidth }));
    assert.ok(fit.root <= fit.inner, JSON.stringify(fit));
    await page.screenshot({ path: path.join(artifacts, `results-${width}.png`), fullPage: true });
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('the result page and the list of results lead to each other', async () => {
  const { page, errors } = await open(resultPage);
  await page.locator('footer a.index-link').click();
  await page.waitForLoadState('load');
  assert.equal(fileURLToPath(page.url()), path.join(dataDir, RESULTS));
  await page.locator('li.res > a').first().click();
  await page.waitForLoadState('load');
  assert.equal(fileURLToPath(page.url()), resultPage);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the result page links to the Q&A page beside it', async () => {
  const { page, errors } = await open(resultPage);
  await page.locator('footer a.qa-link').click();
  await page.waitForLoadState('load');
  assert.equal(fileURLToPath(page.url()), path.join(dataDir, QA));
  assert.equal(await page.title(), '🦷 ソルネちゃんのQ&A');
  assert.equal(await page.locator('#q-categories').count(), 1);
  assert.deepEqual(errors, []);
  await page.close();
});

// The categories the engine raises, with name and pictogram, read from the
// table the result page itself uses.
function engineCategories() {
  const header = readSource(path.join(root, 'check', 'category.h'));
  return [...header.matchAll(/\{Category::k\w+, "([^"]+)", "([^"]+)"\}/g)].map(([, name, emoji]) => ({ name, emoji }));
}

test('Q&A: one answer per finding category, anchored by its name', async () => {
  const categories = engineCategories();
  assert.equal(categories.length, 21);
  const { page, errors } = await open(path.join(dataDir, QA));
  const answers = await page.$$eval('[id^="cat-"]', (els) =>
    els.map((el) => ({
      id: el.id,
      name: el.querySelector('.cat')?.textContent,
      emoji: el.querySelector('.emoji')?.textContent,
      level: el.querySelector('.lv')?.textContent,
      body: el.textContent,
    })),
  );
  assert.deepEqual(answers.map((a) => a.id).sort(), categories.map((c) => `cat-${c.name}`).sort());
  for (const c of categories) {
    const answer = answers.find((a) => a.id === `cat-${c.name}`);
    assert.equal(answer.name, c.name);
    assert.equal(answer.emoji, c.emoji, c.name);
    assert.ok(['エラー', '警告', '注意'].includes(answer.level), c.name);
    for (const part of ['どんなとき', 'どうする', '設定']) assert.ok(answer.body.includes(part), `${c.name}: ${part}`);
  }
  // The result page's cards can link by their category text.
  const cats = await (async () => {
    const result = await open(resultPage);
    const names = await result.page.$$eval('.card .cat', (els) => els.map((e) => e.textContent));
    await result.page.close();
    return names;
  })();
  for (const cat of cats.filter((c) => categories.some((k) => k.name === c))) {
    assert.equal(await page.locator(`[id="cat-${cat}"]`).count(), 1, cat);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// Keys of the built-in settings, top level and inside option objects, read
// from the defaults the settings loader starts from.
function settingsKeys() {
  const defaults = JSON.parse(readSource(path.join(root, 'settings', 'defaults.json')));
  const top = Object.keys(defaults);
  const inner = new Set();
  for (const value of Object.values(defaults)) {
    if (value && typeof value === 'object' && !Array.isArray(value)) for (const k of Object.keys(value)) inner.add(k);
  }
  for (const group of defaults.chair_groups) for (const k of Object.keys(group)) inner.add(k);
  // Rule and list entries, which the defaults leave empty.
  for (const k of ['keyword', 'minutes', 'allowed_chairs', 'allowed_staff', 'allowed_roles', 'name', 'weekday', 'role']) inner.add(k);
  return { top, inner };
}

test('Q&A: the settings table lists every key in order; every key named exists', async () => {
  const { top, inner } = settingsKeys();
  assert.ok(top.length >= 18);
  const { page, errors } = await open(path.join(dataDir, QA));
  const listed = await page.$$eval('#q-settings-keys tbody td:first-child code', (cs) => cs.map((c) => c.textContent));
  assert.deepEqual(listed, top);
  const named = await page.$$eval('code.key', (cs) => cs.map((c) => c.textContent));
  assert.ok(named.length >= 30);
  for (const keyPath of named) {
    const [first, ...rest] = keyPath.replace(/\[\]/g, '').split('.');
    assert.ok(top.includes(first), keyPath);
    for (const part of rest) assert.ok(inner.has(part), keyPath);
  }
  // Every switchable check's answer names the option that switches it.
  for (const [cat, option] of [
    ['担当者ダブルブッキング', 'staff_double_booking.enabled'],
    ['休診日に予約', 'closed_day_booking.enabled'],
    ['予約間のバッファ不足', 'chair_buffer.enabled'],
    ['処置時間の不一致', 'treatment_minutes.enabled'],
    ['処置とチェアの不一致', 'treatment_constraints.enabled'],
  ]) {
    assert.match(await page.locator(`[id="cat-${cat}"] .keys`).textContent(), new RegExp(option.replace('.', '\\.')), cat);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// How long things are kept, and where it is changed, as the program does it:
// the default days of the defaults, the setting's key, the settings screen.
test('Q&A and welcome page: the days kept are the default keep_days, changed on the settings screen', async () => {
  const defaults = JSON.parse(readSource(path.join(root, 'settings', 'defaults.json')));
  const { page, errors } = await open(path.join(dataDir, QA));
  const row = await page.locator('#q-settings-keys tr', { has: page.locator('code', { hasText: /^keep_days$/ }) }).textContent();
  assert.match(row, new RegExp(`（${defaults.keep_days}）`));
  const data = await page.locator('#q-data').textContent();
  for (const word of [`はじめは${defaults.keep_days}日`, 'keep_days', 'done_on_desktop', 'シュレッダー', 'BitLocker', 'watch_log.txt', 'お名前は書きません']) {
    assert.ok(data.includes(word), word);
  }
  assert.equal(await page.locator('#q-data a[href="sorune設定画面.html"]').count(), 1);
  assert.deepEqual(errors, []);
  await page.close();
  const welcome = await open(path.join(dataDir, WELCOME));
  assert.ok((await welcome.page.locator('body').textContent()).includes(`${defaults.keep_days}日たつと`));
  await welcome.page.close();
});

test('Q&A: the import keys table covers every key of the shipped configurations', async () => {
  const { page, errors } = await open(path.join(dataDir, QA));
  const tables = page.locator('#q-config-keys table');
  const keys = await tables.nth(0).locator('tbody td:first-child').allTextContents();
  const fields = await tables.nth(1).locator('tbody td:first-child').allTextContents();
  // Nobody is sent to edit the watcher's state file by hand.
  assert.equal((await page.locator('body').textContent()).includes('.watch_state.json'), false);
  const configDir = path.join(resources, '取り込み設定');
  for (const file of fs.readdirSync(configDir).filter((f) => f.endsWith('.json'))) {
    const config = JSON.parse(readSource(path.join(configDir, file)));
    for (const k of Object.keys(config).filter((k) => !k.startsWith('説明'))) assert.ok(keys.includes(k), `${file}: ${k}`);
    for (const f of Object.keys(config.columns)) assert.ok(fields.includes(f), `${file}: columns.${f}`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('Q&A: the worked import example reads as the page says', async () => {
  const importCommand = process.env.SORUNE_IMPORT;
  assert.ok(importCommand, 'SORUNE_IMPORT must name the sorune_import command');
  const { page, errors } = await open(path.join(dataDir, QA));
  const csv = await page.locator('#example-csv').textContent();
  const json = await page.locator('#example-json').textContent();
  const config = JSON.parse(json);
  assert.equal(config.encoding, 'cp932');
  const shown = await page.$$eval('#example-result tbody tr', (rows) =>
    rows.map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent).join(' ')),
  );
  assert.deepEqual(errors, []);
  await page.close();

  const csvPath = path.join(work, '予約一覧.csv');
  const configPath = path.join(work, 'さくら予約クラウド.json');
  fs.writeFileSync(csvPath, encodeCp932(csv.replace(/\n/g, '\r\n') + '\r\n'));
  fs.writeFileSync(configPath, json);
  const out = execFileSync(importCommand, [csvPath, configPath], { encoding: 'utf8' }).trimEnd().split('\n');
  assert.equal(out[0], `${shown.length}件 取り込み（設定: ${config.name}）`);
  assert.deepEqual(out.slice(1).map((l) => l.trim()), shown);
  assert.equal(shown.length, 3, 'the cancelled row is left out');
});

test('Q&A: changing the settings quotes what the settings screen says after saving, and asks for no restart', async () => {
  const { page, errors } = await open(path.join(dataDir, QA));
  const answer = await page.locator('#q-settings').textContent();
  await page.close();
  const screenSource = readSource(path.join(bundle, SETTINGS_SCREEN));
  const quoted = [...answer.matchAll(/「(保存しました。[^」]*)」/g)].map((m) => m[1]);
  assert.equal(quoted.length, 1, answer);
  assert.ok(screenSource.includes(`'${quoted[0]}'`), `the screen says 「${quoted[0]}」 word for word`);
  for (const m of answer.matchAll(/再起動.{0,6}/g)) assert.match(m[0], /^再起動はいりません/, 'no restart asked for');
  assert.match(answer, /次にチェックするファイルから/);
  assert.deepEqual(errors, []);
});
