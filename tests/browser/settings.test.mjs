// The settings screen in headless Chromium: it starts from the file the
// first-run setup writes, edits one value of each group, and its download
// must be byte for byte the file the setup would write for those values and
// read back by sorune's own settings reader. Wrong entries are named next to
// their field and block saving; keys the screen does not know survive.
//
// Where the browser can write a chosen file back (Edge, Chrome), the screen
// opens the real 医院設定.json and saves it in place; elsewhere it downloads
// and names the data folder, which the first-run setup writes into its copy.
// Headless Chromium can neither be handed a file through its file window
// (the window is never shown and cannot be answered) nor answer the question
// the browser asks before a page may change a file, so: the download path
// runs with the API hidden, as in Firefox; a real handle comes from dropping
// the file through the browser's own drag and drop, with the browser told to
// refuse every question; and the whole way through the real file window and
// the real questions runs in a shown Chromium on a virtual X display, when
// Xvfb and xdotool are there.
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
import { allowing, displaySkip, openInFileWindow, saveAsSuggested, startDisplay } from './display.mjs';

const sorune = process.env.SORUNE_EXE;
const readbackExe = process.env.SETTINGS_READBACK;
const screen = path.join(process.env.SCREENS || '', 'sorune設定画面.html');
const artifacts = process.env.BROWSER_ARTIFACTS || path.join(process.cwd(), 'artifacts');
const executablePath = process.env.SORUNE_CHROMIUM || '/usr/bin/chromium';
const BROWSER_ARGS = ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
const SAVED = '保存しました。次にチェックするファイルから新しい設定で確認します。';

let work;
let context;
let setupText; // 医院設定.json as `sorune --setup` writes it
let dataDir; // the data folder of that setup, with its copy of the screen

// `sorune --setup` for a scratch home folder; its data folder.
function setup(home) {
  fs.mkdirSync(home, { recursive: true });
  const env = { ...process.env, HOME: home, SORUNE_HOME: home };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  execFileSync(sorune, ['--setup'], { env, stdio: 'pipe' });
  return path.join(home, 'sorune');
}

function launch(profile, extraArgs = []) {
  return chromium.launchPersistentContext(path.join(work, profile), {
    executablePath,
    headless: true,
    acceptDownloads: true,
    args: ['--headless', ...BROWSER_ARGS, ...extraArgs],
  });
}

before(async () => {
  assert.ok(sorune && readbackExe && process.env.SCREENS, 'SORUNE_EXE, SETTINGS_READBACK and SCREENS must be set');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sorune-settings-'));
  dataDir = setup(path.join(work, 'home'));
  setupText = fs.readFileSync(path.join(dataDir, '医院設定.json'), 'utf8');
  fs.mkdirSync(artifacts, { recursive: true });
  context = await launch('profile');
});

after(async () => {
  if (context) await context.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// A browser without the File System Access API (Firefox, say): the screen
// can only download what it saves.
const withoutApi = (page) => page.addInitScript(() => {
  delete window.showOpenFilePicker;
  delete window.showSaveFilePicker;
});

// The page with everything it logs or asks for recorded; without the API
// unless `api`.
function open(width = 1280, { api = false, file = screen, browser = context } = {}) {
  return openPage(browser, file, width, api ? null : withoutApi);
}

function scratch(name, text) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  return file;
}

async function loadFile(page, file) {
  await page.setInputFiles('#file', file);
  await page.waitForFunction(() => /を開きました|読めません|読み取れません|始まっていません/.test(document.getElementById('status').textContent));
}

// Drops a file from disk on the page through the browser's own drag and
// drop, as from the desktop: the page gets a real handle of the file.
async function dropFile(page, file) {
  const cdp = await page.context().newCDPSession(page);
  const data = { items: [], files: [file], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await cdp.send('Input.dispatchDragEvent', { type, x: 180, y: 400, data });
  }
  await cdp.detach();
}

async function waitStatus(page, re) {
  await page.waitForFunction((src) => new RegExp(src).test(document.getElementById('status').textContent), re.source,
    { timeout: 15000 });
  return page.locator('#status').textContent();
}

async function save(page) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 5000 }), page.click('#save')]);
  assert.equal(download.suggestedFilename(), '医院設定.json');
  const file = path.join(work, `saved-${Date.now()}-${Math.random().toString(36).slice(2)}.json`);
  await download.saveAs(file);
  return fs.readFileSync(file);
}

// A save that must not happen: no download, a message in the status line.
async function refusedSave(page) {
  let downloaded = false;
  const onDownload = () => { downloaded = true; };
  page.on('download', onDownload);
  await page.click('#save');
  await page.waitForTimeout(500);
  page.off('download', onDownload);
  assert.equal(downloaded, false, 'nothing is saved');
  assert.match(await page.locator('#status').textContent(), /まちがいが \d+ か所あります/);
}

function readback(file) {
  const out = execFileSync(readbackExe, [file], { encoding: 'utf8' });
  const lines = out.trim().split('\n');
  assert.equal(lines.length, 1, `the reader complained: ${out}`);
  return JSON.parse(lines[0]);
}

// The page fits its width: nothing scrolls sideways.
async function fits(page) {
  const fit = await page.evaluate(() => ({
    body: document.body.scrollWidth,
    root: document.documentElement.scrollWidth,
    inner: window.innerWidth,
  }));
  assert.ok(fit.body <= fit.inner && fit.root <= fit.inner, JSON.stringify(fit));
}

const field = (page, key) => page.locator(`[data-key="${key}"]`);
const rowInputs = (page, key, row) => field(page, key).locator('.row').nth(row).locator('input[type=text]');

test('the embedded defaults are the file the setup writes, and saving them changes nothing', async () => {
  const { page, errors } = await open();
  const embedded = await page.locator('#sorune-defaults').evaluate((s) => s.textContent);
  assert.equal(embedded, setupText.replace(/\r\n/g, '\n'));
  // An independent formatter agrees on the form: two spaces, ": ", "[]".
  assert.equal(JSON.stringify(JSON.parse(setupText), null, 2), setupText);
  assert.equal((await save(page)).toString('utf8'), setupText);
  assert.deepEqual(errors, []);
  await page.close();
});

// One change in each group of the form; the file the setup wrote, with
// those changes, as the screen must save it.
async function changeOneInEachGroup(page) {
  await field(page, 'clinic_name').locator('input').fill('さくら歯科 "本院"');
  await rowInputs(page, 'open_hours', 0).nth(1).fill('12:30');
  await field(page, 'open_hours').getByRole('button', { name: /時間帯を足す/ }).click();
  await rowInputs(page, 'open_hours', 1).nth(0).fill('１４：００'); // full-width, as an IME types it
  await rowInputs(page, 'open_hours', 1).nth(1).fill('18:00');
  await field(page, 'lunch_window').locator('.row input').nth(0).fill('12:00');
  await field(page, 'slot_min').locator('input').fill('10');
  await rowInputs(page, 'chair_groups', 1).nth(1).fill('Dr1、Dr2, Dr3');
  await field(page, 'max_treatment').locator('input').fill('8');
  await field(page, 'counseling_rooms').locator('input').fill('相談室');
  await field(page, 'max_counseling').locator('input').fill('1');
  await field(page, 'staff_alias').getByRole('button', { name: /人を足す/ }).click();
  await rowInputs(page, 'staff_alias', 2).nth(0).fill('衛生士長');
  await rowInputs(page, 'staff_alias', 2).nth(1).fill('佐藤、さとう');
  await field(page, 'required_staff').getByRole('button', { name: /人を足す/ }).click();
  await rowInputs(page, 'required_staff', 0).nth(0).fill('院長');
  await field(page, 'required_staff').locator('.row select').selectOption('火');
  await rowInputs(page, 'required_staff', 0).nth(1).fill('Dr');
  await field(page, 'staff_double_booking.ignore_staff').locator('input').fill('TC');
  await field(page, 'closed_day_booking.level').locator('select').selectOption('警告');
  await field(page, 'chair_buffer.enabled').locator('input').check();
  await field(page, 'chair_buffer.minutes').locator('input').fill('10');
  await field(page, 'treatment_minutes.enabled').locator('input').check();
  await field(page, 'treatment_minutes.rules').getByRole('button', { name: /ルールを足す/ }).click();
  await rowInputs(page, 'treatment_minutes.rules', 0).nth(0).fill('インプラント');
  await rowInputs(page, 'treatment_minutes.rules', 0).nth(1).fill('60');
  await field(page, 'treatment_constraints.rules').getByRole('button', { name: /ルールを足す/ }).click();
  await rowInputs(page, 'treatment_constraints.rules', 0).nth(0).fill('抜歯');
  await rowInputs(page, 'treatment_constraints.rules', 0).nth(3).fill('Dr');
  await field(page, 'keep_days').locator('input').fill('３０'); // full-width, as an IME types it
  await field(page, 'done_on_desktop').locator('input').check();

  const expected = JSON.parse(setupText);
  expected.clinic_name = 'さくら歯科 "本院"';
  expected.open_hours = [['09:00', '12:30'], ['14:00', '18:00']];
  expected.lunch_window = ['12:00', '14:30'];
  expected.slot_min = 10;
  expected.chair_groups[1].chairs = ['Dr1', 'Dr2', 'Dr3'];
  expected.max_treatment = 8;
  expected.counseling_rooms = ['相談室'];
  expected.max_counseling = 1;
  expected.staff_alias['衛生士長'] = ['佐藤', 'さとう'];
  expected.required_staff = [{ name: '院長', weekday: '火', role: 'Dr' }];
  expected.staff_double_booking.ignore_staff = ['TC'];
  expected.closed_day_booking.level = '警告';
  expected.chair_buffer.enabled = true;
  expected.chair_buffer.minutes = 10;
  expected.treatment_minutes.enabled = true;
  expected.treatment_minutes.rules = [{ keyword: 'インプラント', minutes: 60 }];
  expected.treatment_constraints.rules = [{ keyword: '抜歯', allowed_roles: ['Dr'] }];
  expected.keep_days = 30;
  expected.done_on_desktop = true;
  return expected;
}

// sorune's reader agrees on every change of changeOneInEachGroup.
function assertChangesReadBack(s) {
  assert.equal(s.clinic_name, 'さくら歯科 "本院"');
  assert.deepEqual(s.open_hours, [['09:00', '12:30'], ['14:00', '18:00']]);
  assert.deepEqual(s.lunch_window, ['12:00', '14:30']);
  assert.deepEqual([s.slot_min, s.max_treatment, s.max_counseling], [10, 8, 1]);
  assert.deepEqual(s.chair_groups[1], { role: 'Dr', chairs: ['Dr1', 'Dr2', 'Dr3'] });
  assert.deepEqual(s.counseling_rooms, ['相談室']);
  assert.deepEqual(s.staff_alias['衛生士長'], ['佐藤', 'さとう']);
  assert.deepEqual(s.required_staff, [{ name: '院長', weekday: '火', role: 'Dr' }]);
  assert.deepEqual(s.staff_double_booking.ignore_staff, ['TC']);
  assert.equal(s.closed_day_booking.level, '警告');
  assert.deepEqual(s.chair_buffer, { enabled: true, minutes: 10, level: '警告' });
  assert.deepEqual(s.treatment_minutes.rules, [{ keyword: 'インプラント', minutes: 60 }]);
  assert.deepEqual(s.treatment_constraints.rules, [{ keyword: '抜歯', allowed_roles: ['Dr'] }]);
  assert.deepEqual([s.keep_days, s.done_on_desktop], [30, true]);
}

test('one change in each group: exact bytes, read back by sorune', async () => {
  const { page, errors } = await open();
  await loadFile(page, scratch('setup.json', setupText));
  const expected = await changeOneInEachGroup(page);

  const saved = await save(page);
  assert.equal(saved.toString('utf8'), JSON.stringify(expected, null, 2));
  assert.notEqual(saved[0], 0xef, 'no byte-order mark');

  assertChangesReadBack(readback(scratch('changed.json', saved)));
  assert.deepEqual(errors, []);
  await page.close();
});

test('a wrong entry is named next to its field and blocks saving until mended', async () => {
  const cases = [
    { what: 'slot length 0', input: (p) => field(p, 'slot_min').locator('input'), bad: '0', good: '5', message: /1以上の分数/ },
    { what: 'time 25:99', input: (p) => rowInputs(p, 'open_hours', 0).nth(0), bad: '25:99', good: '8:30', message: /「25:99」という時刻はありません/ },
    { what: 'a word for a number', input: (p) => field(p, 'max_treatment').locator('input'), bad: 'たくさん', good: '7', message: /「たくさん」は整数ではありません/ },
    { what: 'a time that is no time', input: (p) => field(p, 'lunch_window').locator('.row input').nth(1), bad: '昼', good: '13:00', message: /「9:00」や「17:30」の形/ },
    { what: 'an end before its start', input: (p) => rowInputs(p, 'open_hours', 0).nth(1), bad: '08:00', good: '18:00', message: /終わりの時刻は始まりより後/ },
    { what: 'more than ten years kept', input: (p) => field(p, 'keep_days').locator('input'), bad: '3651', good: '3650', message: /3650以下にしてください/ },
    { what: 'a negative number of days', input: (p) => field(p, 'keep_days').locator('input'), bad: '-1', good: '0', message: /0以上の数/ },
    { what: 'a rule without keyword', input: null, bad: '', good: '', message: /空欄にはできません/ },
  ];
  for (const c of cases) {
    const { page, errors } = await open();
    let input;
    if (c.input) {
      input = c.input(page);
    } else {
      await field(page, 'treatment_minutes.rules').getByRole('button', { name: /ルールを足す/ }).click();
      await rowInputs(page, 'treatment_minutes.rules', 0).nth(1).fill('30');
      input = rowInputs(page, 'treatment_minutes.rules', 0).nth(0);
      c.good = '根管治療';
    }
    await input.fill(c.bad);
    const message = input.locator('xpath=ancestor::div[contains(@class,"field")][1]').locator('.err');
    assert.match(await message.textContent(), c.message, c.what);
    assert.equal(await message.isVisible(), true, c.what);
    assert.equal(await input.getAttribute('aria-invalid'), 'true', c.what);
    await refusedSave(page);
    await input.fill(c.good);
    assert.equal(await message.textContent(), '', c.what);
    const saved = readback(scratch('mended.json', await save(page)));
    assert.ok(saved.slot_min >= 1, c.what);
    assert.deepEqual(errors, [], c.what);
    await page.close();
  }
});

test('keys the screen does not know are kept, in their order, with their values as written', async () => {
  const { page, errors } = await open();
  const file = '\ufeff{\r\n' +
    '  "_メモ": "2026年4月 受付が変更",\r\n' +
    '  "slot_min": 20,\r\n' +
    '  "future_option": {"1": "いち", "b": [1.50, 1e3, null, true]},\r\n' +
    '  "chair_buffer": {"enabled": true, "note": "片付け5分", "minutes": 5},\r\n' +
    '  "treatment_minutes": {"enabled": true, "rules": [{"keyword": "抜歯", "minutes": 30, "memo": "目安"}]},\r\n' +
    '  "lunch_window": null\r\n' +
    '}';
  await loadFile(page, scratch('unknown.json', file));
  const text = (await save(page)).toString('utf8');
  const defaults = JSON.parse(setupText);
  // Known keys in the defaults' order, unknown keys after them in file order.
  const keys = [...text.matchAll(/^ {2}"([^"]+)":/gm)].map((m) => m[1]);
  assert.deepEqual(keys, [...Object.keys(defaults), '_メモ', 'future_option']);
  assert.ok(text.includes('  "_メモ": "2026年4月 受付が変更",\n'));
  assert.ok(text.endsWith('  "future_option": {\n    "1": "いち",\n    "b": [\n      1.50,\n      1e3,\n      null,\n      true\n    ]\n  }\n}'), text);
  // Inside known objects, unknown members stay where they were.
  assert.ok(text.includes('"chair_buffer": {\n    "enabled": true,\n    "note": "片付け5分",\n    "minutes": 5,\n    "level": "警告"\n  }'), text);
  assert.ok(text.includes('{\n        "keyword": "抜歯",\n        "minutes": 30,\n        "memo": "目安"\n      }'), text);
  assert.ok(text.includes('"slot_min": 20,') && text.includes('"lunch_window": null,'));
  assert.ok(!text.includes('\r'), 'line feeds only');
  const s = readback(scratch('unknown-saved.json', text));
  assert.equal(s.slot_min, 20);
  assert.equal(s.lunch_window, null);
  assert.deepEqual(s.treatment_minutes.rules, [{ keyword: '抜歯', minutes: 30 }]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a file that is not settings leaves the screen as it was and says why', async () => {
  const { page, errors } = await open();
  for (const [name, text, why] of [
    ['broken.json', '{"slot_min": 15,,}', /^broken\.json を読み取れません: 1 行目 17 文字目に書き間違いがあります（.*）。画面の内容は変わっていません。$/],
    ['list.json', '[1, 2]', /^list\.json の中身が「\{」で始まっていません/],
  ]) {
    await loadFile(page, scratch(name, text));
    assert.match(await page.locator('#status').textContent(), why);
    assert.equal(await field(page, 'slot_min').locator('input').inputValue(), '15');
  }
  assert.deepEqual(errors, []);
  await page.close();
});

for (const width of [375, 1280]) {
  test(`settings screen at ${width} px: no errors, nothing leaves the page, nothing scrolls sideways`, async () => {
    const { page, errors, requests } = await open(width);
    await field(page, 'treatment_constraints.rules').getByRole('button', { name: /ルールを足す/ }).click();
    await field(page, 'slot_min').locator('input').fill('0');
    const fit = await page.evaluate(() => ({
      body: document.body.scrollWidth,
      root: document.documentElement.scrollWidth,
      inner: window.innerWidth,
    }));
    assert.ok(fit.body <= fit.inner && fit.root <= fit.inner, JSON.stringify(fit));
    await page.screenshot({ path: path.join(artifacts, `settings-${width}.png`), fullPage: true });
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(artifacts, `settings-${width}-top.png`) });
    await field(page, 'treatment_constraints.rules').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifacts, `settings-${width}-rules.png`) });
    for (const url of requests) assert.match(url, /^(file|blob|data):/, url);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('the copy the setup makes names the data folder, whatever its characters; the shipped page says where it usually is', async () => {
  // A space, both quotes, a backslash, "</script>" and Japanese in the path.
  const odd = setup(path.join(work, 'a "b\' </script> C\\花子'));
  const copied = path.join(odd, 'sorune設定画面.html');
  for (const width of [375, 1280]) {
    const { page, errors } = await open(width, { file: copied });
    assert.equal(await page.locator('#where .path').textContent(), odd);
    assert.match(await page.locator('#where').textContent(), /ダウンロードしたファイルを、「sorune」フォルダ（.*）の 医院設定\.json と置き換えてください/);
    assert.equal(await page.locator('#open').isVisible(), false);
    assert.equal(await page.locator('#pick').isVisible(), true);
    assert.equal((await save(page)).toString('utf8'), setupText);
    assert.equal(await page.locator('#status').textContent(),
      `「医院設定.json」をダウンロードしました（ダウンロードのフォルダ）。それを「sorune」フォルダ（${odd}）の 医院設定.json と置き換えてください。置き換えると、次にチェックするファイルから新しい設定で確認します。`);
    await fits(page);
    await page.screenshot({ path: path.join(artifacts, `settings-download-${width}.png`) });
    assert.deepEqual(errors, []);
    await page.close();
  }
  // Where the file can be written in place, the page asks for the real one.
  const withApi = await open(1280, { api: true, file: copied });
  assert.equal(await withApi.page.locator('#where .path').textContent(), odd);
  assert.match(await withApi.page.locator('#where').textContent(), /^「医院設定\.json を開く」で、「sorune」フォルダ（.*）の 医院設定\.json を選んでください。/);
  assert.equal(await withApi.page.locator('#open').isVisible(), true);
  assert.equal(await withApi.page.locator('#pick').isVisible(), false);
  assert.equal(await withApi.page.locator('#reopen').isVisible(), false);
  assert.deepEqual(withApi.errors, []);
  await withApi.page.close();
  // The page of the program's own folder knows no path.
  const shipped = await open();
  assert.equal(await shipped.page.locator('#where .path').count(), 0);
  assert.match(await shipped.page.locator('#where').textContent(),
    /ダウンロードしたファイルを、soruneを入れたときに作られた「sorune」フォルダ（ふつうはユーザーのフォルダの中）の 医院設定\.json と置き換えてください/);
  await shipped.page.close();
});

test('a dropped 医院設定.json opens for saving in place; a refused write falls back to the download; the next visit offers the file again', async () => {
  // This browser refuses whatever it would ask the user.
  const refusing = await launch('profile-refusing', ['--deny-permission-prompts']);
  try {
    const folder = path.join(work, 'dropped');
    fs.mkdirSync(folder);
    const file = path.join(folder, '医院設定.json');
    fs.writeFileSync(file, setupText.replace('"slot_min": 15', '"slot_min": 20'));
    for (const width of [375, 1280]) {
      const { page, errors } = await open(width, { api: true, file: path.join(dataDir, 'sorune設定画面.html'), browser: refusing });
      await dropFile(page, file);
      assert.equal(await waitStatus(page, /を開きました|読め/), '「医院設定.json」を開きました。「保存する」で、このファイルに上書きします。');
      assert.equal(await field(page, 'slot_min').locator('input').inputValue(), '20');
      assert.equal(await page.locator('#where').textContent(), '開いているファイル: 医院設定.json　「保存する」で、このファイルに上書きします。');
      await fits(page);
      await page.screenshot({ path: path.join(artifacts, `settings-opened-${width}.png`) });
      assert.deepEqual(errors, []);
      await page.close();
    }

    const { page, errors } = await open(1280, { api: true, file: path.join(dataDir, 'sorune設定画面.html'), browser: refusing });
    await dropFile(page, file);
    await waitStatus(page, /を開きました/);
    // The same checks as for the download come first.
    await field(page, 'slot_min').locator('input').fill('0');
    await refusedSave(page);
    await field(page, 'slot_min').locator('input').fill('10');
    const saved = await save(page);
    const expected = JSON.parse(setupText);
    expected.slot_min = 10;
    assert.equal(saved.toString('utf8'), JSON.stringify(expected, null, 2));
    assert.equal(await page.locator('#status').textContent(),
      `ブラウザがファイルへの書き込みを許可しなかったため、代わりに「医院設定.json」をダウンロードしました（ダウンロードのフォルダ）。それを「sorune」フォルダ（${dataDir}）の 医院設定.json と置き換えてください。置き換えると、次にチェックするファイルから新しい設定で確認します。`);
    assert.match(fs.readFileSync(file, 'utf8'), /"slot_min": 20,/, 'the file itself is untouched');

    // The handle is remembered; opening it asks the browser again, which refuses.
    await page.reload();
    await page.locator('#reopen').waitFor({ state: 'visible' });
    assert.equal(await page.locator('#reopen').textContent(), '📂 前回のファイルを開く');
    await page.click('#reopen');
    assert.match(await waitStatus(page, /許可/), /^前回のファイルを開く許可がありませんでした。/);
    assert.equal(await field(page, 'slot_min').locator('input').inputValue(), '15', 'the form stays as it was');
    assert.equal(await page.locator('#reopen').isVisible(), true, 'still offered');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await refusing.close();
  }
});

// ---- never losing the clinic's file --------------------------------------------
// The browser's file windows answered by the test with real files (see
// fake_files.mjs); everything else is the page's own doing.

const clinicFile = (clinic, chairs) => JSON.stringify({ ...JSON.parse(setupText), clinic_name: clinic,
  chair_groups: [{ role: 'DH', chairs }] }, null, 2);

function folderWith(name, files) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir, { recursive: true });
  for (const [file, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, file), text);
  return dir;
}

async function withWindows(width = 1280, hash = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const windows = await fakeFileWindows(page);
  await page.setViewportSize({ width, height: 900 });
  await page.goto(pathToFileURL(screen).href + hash);
  return { page, errors, windows };
}

test('a screen that did not load the file asks before saving over it, and "no" leaves it byte for byte', async () => {
  const cases = [
    { what: 'a fresh screen', from: null, says: /^いま画面に出ているのは初期値です。保存すると「医院設定\.json」の中身（医院名 さくら歯科、チェア ユニット1・ユニット2）が初期値で置き換わります。置き換えますか？/ },
    { what: 'a file that failed to open', from: 'broken', says: /^いま画面に出ているのは初期値です。保存すると「医院設定\.json」の中身（医院名 さくら歯科/ },
    { what: 'another file read through the plain file choice', from: 'other', says: /^いま画面に出ているのは「other\.json」から読んだ設定です。保存すると「医院設定\.json」の中身（医院名 さくら歯科/ },
  ];
  for (const [n, c] of cases.entries()) {
    const original = clinicFile('さくら歯科', ['ユニット1', 'ユニット2']);
    const dir = folderWith(`ask-${n}`, { '医院設定.json': original, 'broken.json': '{"slot_min": 15,,}', 'other.json': clinicFile('よそ', ['X']) });
    const target = path.join(dir, '医院設定.json');
    const { page, errors, windows } = await withWindows();
    if (c.from === 'broken') {
      windows.answers.open.push(path.join(dir, 'broken.json'));
      await page.click('#open');
      await waitStatus(page, /読み取れません/);
    } else if (c.from === 'other') {
      await loadFile(page, path.join(dir, 'other.json'));
    }
    for (const yes of [false, true]) {
      windows.answers.save.push(target);
      await page.click('#save');
      assert.match(await question(page), c.says, c.what);
      if (n === 0 && !yes) {
        for (const width of [375, 1280]) {
          await page.setViewportSize({ width, height: 900 });
          await fits(page);
          await page.screenshot({ path: path.join(artifacts, `settings-ask-${width}.png`) });
        }
      }
      if (!yes) {
        await answer(page, '置き換えない');
        assert.equal(await waitStatus(page, /保存|ダウンロード/), '保存はしていません。「医院設定.json」はそのままです。', c.what);
        assert.equal(fs.readFileSync(target, 'utf8'), original, `${c.what}: byte for byte`);
        assert.equal(fs.existsSync(path.join(dir, '医院設定_前回.json')), false, c.what);
        continue;
      }
      // "Yes": the file as it was goes into 医院設定_前回.json first, in a
      // window that starts beside the file.
      await answer(page, '置き換える');
      assert.match(await question(page), /「医院設定_前回\.json」として残します/, c.what);
      windows.answers.save.push(path.join(dir, '医院設定_前回.json'));
      await answer(page, '残す場所を選ぶ');
      assert.equal(await waitStatus(page, /保存しました|保存して/), SAVED, c.what);
      assert.deepEqual(windows.windows.at(-1), { kind: 'save', suggestedName: '医院設定_前回.json', startIn: '医院設定.json' }, c.what);
      assert.equal(fs.readFileSync(path.join(dir, '医院設定_前回.json'), 'utf8'), original, c.what);
      assert.notEqual(fs.readFileSync(target, 'utf8'), original, c.what);
    }
    assert.deepEqual(errors, [], c.what);
    await page.close();
  }
});

test('every in-place save keeps the file before it as 医院設定_前回.json, and 「前回の設定に戻す」 puts it back', async () => {
  const first = clinicFile('さくら歯科', ['ユニット1']);
  const dir = folderWith('previous', { '医院設定.json': first });
  const target = path.join(dir, '医院設定.json');
  const previousFile = path.join(dir, '医院設定_前回.json');
  const { page, errors, windows } = await withWindows();
  windows.answers.open.push(target);
  await page.click('#open');
  await waitStatus(page, /を開きました/);
  await field(page, 'slot_min').locator('input').fill('20');
  await page.click('#save');
  // Loaded from this very file: no question what is replaced, only where the
  // copy goes, once.
  assert.match(await question(page), /として残します/);
  windows.answers.save.push(previousFile);
  await answer(page, '残す場所を選ぶ');
  assert.equal(await waitStatus(page, /保存しました|保存して/), SAVED);
  assert.equal(fs.readFileSync(previousFile, 'utf8'), first);
  const second = fs.readFileSync(target, 'utf8');
  assert.match(second, /"slot_min": 20,/);
  await field(page, 'slot_min').locator('input').fill('30');
  await page.click('#save');
  await page.waitForFunction(() => !document.getElementById('save').disabled);
  assert.equal(await page.locator('dialog.ask').count(), 0, 'asked nothing the second time');
  assert.equal(fs.readFileSync(previousFile, 'utf8'), second);
  const third = fs.readFileSync(target);

  // Back to the copy: asked first, then the copy's bytes in place, and what
  // was replaced kept in turn, so that it can be undone.
  await page.click('#restore-open');
  await page.click('#restore-previous');
  assert.match(await question(page), /^「医院設定\.json」を「医院設定_前回\.json」の中身（医院名 さくら歯科、チェア ユニット1）で置き換えますか？/);
  await answer(page, '置き換える');
  assert.equal(await waitStatus(page, /戻しました|戻して/), '「医院設定_前回.json」の設定に戻しました。次にチェックするファイルから、この設定で確認します。');
  assert.equal(fs.readFileSync(target, 'utf8'), second, 'the copy, byte for byte');
  assert.ok(fs.readFileSync(previousFile).equals(third));
  assert.equal(await field(page, 'slot_min').locator('input').inputValue(), '20');
  for (const width of [375, 1280]) {
    await page.setViewportSize({ width, height: 900 });
    await page.locator('#restore').scrollIntoViewIfNeeded();
    await fits(page);
    await page.screenshot({ path: path.join(artifacts, `settings-restore-${width}.png`) });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('#restore opens the way back, from the watcher\'s 医院設定_バックアップ.json too; "no" changes nothing', async () => {
  const broken = '{"slot_min": "abc",}';
  const good = clinicFile('さくら歯科', ['ユニット1', 'ユニット2']);
  const dir = folderWith('restore-hash', { '医院設定.json': broken, '医院設定_バックアップ.json': good });
  const target = path.join(dir, '医院設定.json');
  for (const width of [375, 1280]) {
    const { page, errors, windows } = await withWindows(width, '#restore');
    await page.locator('#restore').waitFor();
    assert.match(await page.locator('#restore-target').textContent(), /まだ選んでいません/);
    for (const yes of [false, true]) {
      windows.answers.open.push(path.join(dir, '医院設定_バックアップ.json'));
      await page.click('#restore-backup');
      if (!yes) {
        // The file to put it into, chosen once.
        assert.match(await question(page), /戻す先の「医院設定\.json」を選んでください/);
        windows.answers.open.push(target);
        await answer(page, '選ぶ');
      }
      const asked = await question(page);
      assert.match(asked, /^「医院設定\.json」を「医院設定_バックアップ\.json」の中身（医院名 さくら歯科、チェア ユニット1・ユニット2）で置き換えますか？/);
      assert.match(asked, /いまの中身（soruneが読めない書き方の中身、\d+ バイト）は「医院設定_前回\.json」に残します/);
      if (width === 375 && !yes) {
        await fits(page);
        await page.screenshot({ path: path.join(artifacts, `settings-restore-ask-${width}.png`) });
      }
      if (!yes) {
        await answer(page, '置き換えない');
        assert.equal(await waitStatus(page, /戻して|戻しました/), '戻していません。「医院設定.json」はそのままです。');
        assert.equal(fs.readFileSync(target, 'utf8'), broken);
        continue;
      }
      await answer(page, '置き換える');
      windows.answers.save.push(path.join(dir, '医院設定_前回.json'));
      await answer(page, '残す場所を選ぶ');
      await waitStatus(page, /戻しました/);
      assert.equal(fs.readFileSync(target, 'utf8'), good);
      assert.equal(fs.readFileSync(path.join(dir, '医院設定_前回.json'), 'utf8'), broken);
      assert.equal(await field(page, 'clinic_name').locator('input').inputValue(), 'さくら歯科');
    }
    fs.writeFileSync(target, broken);
    fs.rmSync(path.join(dir, '医院設定_前回.json'));
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// Files sorune's reader refuses, refused by the screen in its words: the
// position counts lines at LF only (a CR alone ends none) and characters as
// code points.
const REFUSED = [
  { what: 'not UTF-8 (Shift_JIS inside a text)', bytes: Buffer.from([...Buffer.from('{\n  "clinic_name": "'), 0x82, 0xb3, 0x82, 0xad, ...Buffer.from('"\n}')]) },
  { what: 'a byte that ends no character', bytes: Buffer.from([...Buffer.from('{"clinic_name": "さく'), 0xe3, 0x41, ...Buffer.from('"}')]) },
  { what: 'a byte outside any text', bytes: Buffer.from([...Buffer.from('{"slot_min": '), 0xff, ...Buffer.from('}')]) },
  { what: 'a number too large', bytes: Buffer.from('{"slot_min": 1e999999}') },
  { what: 'a lone high surrogate', bytes: Buffer.from('{"clinic_name": "\\ud800"}') },
  { what: 'a lone low surrogate', bytes: Buffer.from('{"clinic_name": "\\udc00"}') },
  { what: 'a high surrogate before no low one', bytes: Buffer.from('{"clinic_name": "\\ud800\\u0041"}') },
  { what: 'CR-only line ends', bytes: Buffer.from('{\r  "slot_min": 15,\r  ,\r}') },
  { what: 'CR LF line ends and a wide character', bytes: Buffer.from('{\r\n  "clinic_name": "𠮷野",\r\n  "slot_min" 15\r\n}') },
  { what: 'a stray word after the end', bytes: Buffer.from('{"slot_min": 15} x') },
  { what: 'a text left open', bytes: Buffer.from('{"clinic_name": "さくら') },
  { what: 'empty', bytes: Buffer.from(' \n') },
];

// sorune's words for a file, without the advice and the library's own words.
function soruneWords(text) {
  const m = text.match(/(医院設定\.json を読み取れません: .*?。)「sorune」フォルダ/);
  assert.ok(m, text);
  return m[1];
}

test('what sorune refuses the screen refuses, in the same words', async () => {
  const { page, errors, windows } = await withWindows();
  for (const c of REFUSED) {
    const file = path.join(folderWith('refused', {}), '医院設定.json');
    fs.writeFileSync(file, c.bytes);
    const theirs = soruneWords(execFileSync(readbackExe, [file], { encoding: 'utf8' }));
    windows.answers.open.push(file);
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.click('#open');
    const ours = await waitStatus(page, /./);
    assert.equal(ours, `${theirs}画面の内容は変わっていません。`, c.what);
    assert.equal(await field(page, 'slot_min').locator('input').inputValue(), '15', `${c.what}: the form stays`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// ---- a shown Chromium on a virtual X display --------------------------------

test('with a display: the real file window, the save in place after the browser asks, sorune reads it; the next visit reopens it',
  { skip: displaySkip },
  async () => {
    const x = await startDisplay();
    const shown = () => chromium.launchPersistentContext(path.join(work, 'profile-shown'), {
      executablePath, headless: false, env: x.env, args: [...BROWSER_ARGS, '--lang=ja'],
    });
    const file = path.join(dataDir, '医院設定.json');
    const copied = pathToFileURL(path.join(dataDir, 'sorune設定画面.html')).href;
    let browser;
    try {
      browser = await shown();
      let page = browser.pages()[0] || await browser.newPage();
      await page.setViewportSize({ width: 1280, height: 900 });
      await page.goto(copied);
      // xdotool's remapped keys can race a busy X server and come out as
      // other characters: a mistyped name is not found, and typed again
      // more slowly.
      let opened;
      for (const delay of [80, 250, 600]) {
        await page.evaluate(() => { document.getElementById('status').textContent = ''; });
        await openInFileWindow(x, () => page.click('#open'), file, delay);
        opened = await waitStatus(page, /開きました|読め|見つかりません/);
        if (!opened.includes('見つかりません')) break;
      }
      assert.equal(opened, '「医院設定.json」を開きました。「保存する」で、このファイルに上書きします。');
      const expected = await changeOneInEachGroup(page);
      const before = fs.readFileSync(file);
      await allowing(x, page.locator('#save'));
      // The first in-place save keeps the file as it was beside it: the page
      // says so, and the real save window takes the name it suggests.
      assert.match(await question(page), /医院設定_前回\.json/);
      // The window starts in the settings file's folder with the name filled
      // in: its save button, the rightmost at its bottom, saves it there.
      const previousFile = path.join(dataDir, '医院設定_前回.json');
      await saveAsSuggested(x, () => answer(page, '残す場所を選ぶ'));
      assert.ok(fs.readFileSync(previousFile).equals(before), '医院設定_前回.json holds the file as it was');
      assert.equal(await waitStatus(page, /保存しました|ダウンロード/), SAVED);
      assert.equal(fs.readFileSync(file, 'utf8'), JSON.stringify(expected, null, 2), 'written in place, byte for byte');
      assertChangesReadBack(readback(file));
      for (const width of [375, 1280]) {
        await page.setViewportSize({ width, height: 900 });
        await page.evaluate(() => window.scrollTo(0, 0));
        await fits(page);
        await page.screenshot({ path: path.join(artifacts, `settings-saved-${width}.png`) });
      }
      // A second save needs no new question in the same visit.
      await field(page, 'max_counseling').locator('input').fill('3');
      await page.click('#save');
      await page.waitForFunction(() => document.getElementById('save').disabled === false);
      assert.equal(await page.locator('#status').textContent(), SAVED);
      assert.equal(readback(file).max_counseling, 3);
      await browser.close();

      // The next visit: the remembered file, once the browser has asked.
      browser = await shown();
      page = browser.pages()[0] || await browser.newPage();
      await page.goto(copied);
      await page.locator('#reopen').waitFor({ state: 'visible' });
      await allowing(x, page.locator('#reopen'));
      assert.equal(await waitStatus(page, /開きました|許可|見つかりません/), '「医院設定.json」を開きました。「保存する」で、このファイルに上書きします。');
      assert.equal(await field(page, 'clinic_name').locator('input').inputValue(), 'さくら歯科 "本院"');
      assert.equal(await field(page, 'max_counseling').locator('input').inputValue(), '3');

      // The file moved away: said so, and no longer offered (nothing asked:
      // the browser let this page have the file a moment ago).
      fs.renameSync(file, `${file}.moved`);
      await page.reload();
      await page.click('#reopen');
      assert.equal(await waitStatus(page, /開きました|許可|見つかりません/),
        `前回開いた「医院設定.json」が、元の場所に見つかりません（移動したか、名前を変えたか、消したようです）。「医院設定.json を開く」で、「sorune」フォルダ（${dataDir}）の 医院設定.json を選び直してください。`);
      assert.equal(await page.locator('#reopen').isVisible(), false);
      fs.renameSync(`${file}.moved`, file);
    } catch (e) {
      x.shot(path.join(artifacts, 'settings-display-failure.png'));
      throw e;
    } finally {
      if (browser) await browser.close().catch(() => {});
      x.stop();
    }
  });
