// The import configuration screen in headless Chromium. A clinic opens a
// sample export, the screen guesses the columns, the clinic fills in what it
// cannot guess and saves; the saved file, read by sorune's own import
// (IMPORT_READBACK) over the same export, must give exactly the records the
// screen showed. A table of small exports checks the preview's rules one by
// one against the same reader, and the decoder is compared with sorune's
// byte for byte. Screenshots go to BROWSER_ARTIFACTS.
//
// Environment: IMPORT_READBACK (the built command), RESOURCES (the shipped
// files' source folder), SCREENS (the bundle folder with the built pages), BROWSER_ARTIFACTS, SORUNE_CHROMIUM (optional).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { openPage } from './open_page.mjs';
import { answer, fakeFileWindows, question } from './fake_files.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const readbackExe = process.env.IMPORT_READBACK;
const resources = process.env.RESOURCES || path.resolve(here, '..', '..', 'resources');
// The built screens, as the bundle folder holds them.
const screens = process.env.SCREENS || path.resolve(here, '..', '..', 'build', 'shell');
const artifacts = process.env.BROWSER_ARTIFACTS || path.join(here, 'artifacts');
const executablePath = process.env.SORUNE_CHROMIUM || '/usr/bin/chromium';
const SCREEN = '取り込み設定画面.html';
const SAMPLE = path.join(here, 'fixtures', 'ハナミズキ予約_予約一覧.csv'); // cp932, CR LF
const OUT_FIELDS = ['予約日', '開始', '終了', '区分', '患者No', '氏名', '性別', '年齢', 'スタッフ', 'チェア', '処置名', '主訴', '特記事項', '要注意'];

let work;
let screen; // the screen inside a data folder, as setup places it
let context;
const leftPage = []; // every request that was not file: or data:

before(async () => {
  assert.ok(readbackExe, 'IMPORT_READBACK must name the import_readback command');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sorune-import-config-'));
  const dataDir = path.join(work, 'home', 'sorune');
  fs.mkdirSync(dataDir, { recursive: true });
  screen = path.join(dataDir, SCREEN);
  // The screen with the pages it links to, as setup lays them out.
  for (const name of [SCREEN, 'ようこそ.html', 'ソルネちゃんのQ&A.html', 'sorune設定画面.html']) {
    fs.copyFileSync(path.join(screens, name), path.join(dataDir, name));
  }
  fs.mkdirSync(artifacts, { recursive: true });
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath,
    headless: true,
    acceptDownloads: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const local = (url) => url.startsWith('file:') || url.startsWith('data:') || url.startsWith('blob:');
  context.on('request', (req) => {
    if (!local(req.url())) leftPage.push(req.url());
  });
  await context.route('**/*', (route) => (local(route.request().url()) ? route.continue() : route.abort()));
});

after(async () => {
  if (context) await context.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

let scratchNo = 0;
function scratch(name, bytes) {
  const dir = path.join(work, `s${++scratchNo}`);
  fs.mkdirSync(dir);
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// Bytes of a text in a legacy encoding, from the decoder run backwards.
const encoders = new Map();
function encode(label, text) {
  if (label === 'utf-8') return Buffer.from(text, 'utf8');
  if (!encoders.has(label)) {
    const table = new Map();
    const decoder = new TextDecoder(label, { fatal: true });
    const seqs = [];
    if (label === 'shift_jis') {
      for (let lead = 0x81; lead <= 0xfc; lead++) {
        if (lead > 0x9f && lead < 0xe0) continue;
        for (let t = 0x40; t <= 0xfc; t++) seqs.push([lead, t]);
      }
      for (let b = 0xa1; b <= 0xdf; b++) seqs.push([b]);
    } else {
      for (let a = 0xa1; a <= 0xfe; a++) for (let b = 0xa1; b <= 0xfe; b++) seqs.push([a, b]);
    }
    for (const s of seqs) {
      try {
        const ch = decoder.decode(Uint8Array.from(s));
        if (!table.has(ch)) table.set(ch, s);
      } catch {
        // an unassigned code
      }
    }
    encoders.set(label, table);
  }
  const table = encoders.get(label);
  const bytes = [];
  for (const ch of text) {
    if (ch.codePointAt(0) < 0x80) bytes.push(ch.codePointAt(0));
    else {
      assert.ok(table.has(ch), `"${ch}" has a ${label} code`);
      bytes.push(...table.get(ch));
    }
  }
  return Buffer.from(bytes);
}

// What sorune's import makes of an export with a configuration: its
// records, or the message with which it refuses the file.
function readback(exportFile, configFile) {
  try {
    return { records: JSON.parse(execFileSync(readbackExe, [exportFile, configFile], { encoding: 'utf8' })) };
  } catch (e) {
    assert.equal(e.status, 1, `import_readback failed: ${e.stderr}`);
    return { refusal: e.stdout.trim() };
  }
}

async function waitForStatus(page) {
  await page.waitForFunction(() => /を開きました|開けません|読めません|なっていません/.test(document.getElementById('status').textContent));
}
async function openSample(page, file) {
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.setInputFiles('#sample-file', file);
  await waitForStatus(page);
}
async function openConfig(page, file) {
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.setInputFiles('#config-file', file);
  await waitForStatus(page);
}

// What the screen says sorune will read: the records of its table, or the
// refusal it shows, or that the file is a grid export.
async function preview(page) {
  return page.evaluate((fields) => {
    const visible = (id) => !document.getElementById(id).hidden;
    if (visible('preview-error')) return { refusal: document.getElementById('preview-error').textContent };
    if (visible('grid-note')) return { grid: true };
    const rows = [...document.querySelectorAll('#records tbody tr')].map((tr) => {
      const cells = [...tr.cells].slice(1).map((td) => td.textContent);
      return Object.fromEntries(fields.map((f, i) => [f, cells[i]]));
    });
    return { records: rows, count: document.getElementById('preview-count').textContent, more: document.getElementById('records-more').textContent };
  }, OUT_FIELDS);
}

async function download(page) {
  const [file] = await Promise.all([page.waitForEvent('download', { timeout: 5000 }), page.click('#download')]);
  const saved = path.join(work, `download-${++scratchNo}.json`);
  await file.saveAs(saved);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(saved) };
}

const column = (page, key) => page.locator(`#columns [data-key="${key}"]`);

test('a cp932 export with a title line: guesses, what the clinic adds, and the saved file reads as previewed', async () => {
  const before = leftPage.length;
  const { page, errors } = await openPage(context, screen, 1280);
  await openSample(page, SAMPLE);

  // The encoding and the header row are found; the rows above it are skipped.
  assert.equal(await page.locator('#encoding').inputValue(), 'cp932');
  assert.match(await page.locator('#header-note').textContent(), /見出しの行: 4行目（1〜3行目は読み飛ばします/);
  assert.deepEqual(await page.$$eval('#raw tbody tr .mark', (ms) => ms.slice(0, 4).map((m) => m.textContent)),
    ['読み飛ばし', '読み飛ばし', '読み飛ばし', '見出し']);

  // Guesses for the columns whose headers and values say what they are; the
  // reading (フリガナ) is not taken for the name, and nothing is guessed for
  // fields the export does not have.
  const guessed = {
    予約日: '来院日', 開始: '開始時刻', 終了: '終了時刻', 患者No: '患者番号', 氏名: '患者氏名', 性別: '性別', 年齢: '年齢',
    スタッフ: '担当医', チェア: 'ユニット', 処置名: '治療内容', 特記事項: '備考', 状態: '予約状態',
  };
  async function assertGuesses() {
    for (const [key, header] of Object.entries(guessed)) {
      const choice = column(page, key);
      assert.match(await choice.locator('select option:checked').textContent(), new RegExp(`列: ${header}$`), key);
      assert.equal(await choice.locator('.tag').textContent(), '推測', key);
    }
    for (const key of ['時間帯', '区分', '主訴', '要注意']) {
      assert.equal(await column(page, key).locator('select').inputValue(), '', `${key} is left unused`);
    }
  }
  await assertGuesses();
  // Read in a wrong encoding the headers are other texts: the guesses follow
  // the values (the dates stay in column A), and come back with the right one.
  await column(page, '主訴').locator('select').selectOption({ label: 'L列: 備考' });
  await column(page, '主訴').locator('select').selectOption('');
  await page.locator('#encoding').selectOption('euc-jp');
  assert.equal(await column(page, '予約日').locator('select').inputValue(), '0');
  assert.notEqual(await column(page, '予約日').locator('select option:checked').textContent(), 'A列: 来院日');
  await page.locator('#encoding').selectOption('cp932');
  await assertGuesses();
  assert.equal(await column(page, '主訴').locator('.tag').textContent(), '', 'a choice of the clinic stays its own');
  assert.equal(await page.locator('#skip-status').inputValue(), 'キャンセル');

  // What the screen cannot know: the clinic's chair names and the name.
  for (const [from, to] of [['ユニット1', 'Dr1'], ['ユニット2', 'DH1'], ['相談室', 'カウンセリング1']]) {
    await page.locator(`#chair-map [data-from="${from}"] input`).fill(to);
  }
  await page.locator('#name').fill('ハナミズキ予約');
  assert.equal(await page.locator('#file-name').textContent(), 'ハナミズキ予約.json');

  const shown = await preview(page);
  const { name, bytes } = await download(page);
  assert.equal(name, 'ハナミズキ予約.json');
  // Plain UTF-8 without a byte-order mark, indented by two spaces.
  assert.notEqual(bytes[0], 0xef, 'no byte-order mark');
  const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  assert.equal(text, JSON.stringify(JSON.parse(text), null, 2) + '\n');
  assert.equal(text, await page.locator('#json').textContent(), 'the file is the text the screen shows');
  const config = JSON.parse(text);
  assert.equal(config.encoding, 'cp932');
  assert.deepEqual(config.chair_map, { ユニット1: 'Dr1', ユニット2: 'DH1', 相談室: 'カウンセリング1' });

  // sorune reads the export with the saved file exactly as previewed.
  const read = readback(SAMPLE, scratch(name, bytes));
  assert.ok(read.records, read.refusal);
  assert.equal(shown.more, '');
  assert.equal(shown.count, `${read.records.length}件`);
  assert.deepEqual(shown.records, read.records);
  // The export holds what the test is about: mapped and unmapped chairs, a
  // cancelled row left out, names with their spaces made plain.
  assert.ok(read.records.length >= 4);
  assert.ok(read.records.some((r) => r.チェア === 'Dr1') && read.records.some((r) => r.チェア === 'ユニット3'));
  assert.ok(!read.records.some((r) => r.患者No === '1201'), 'the cancelled appointment is left out');
  assert.ok(read.records.some((r) => r.特記事項.includes(',')), 'a quoted comma stays in its field');

  assert.equal(await page.locator('#where').textContent(), path.join(path.dirname(screen), '取り込み設定'));
  assert.deepEqual(errors, []);
  assert.deepEqual(leftPage.slice(before), []);
  await page.close();
});

// The screen with the browser's file windows answered by the test, with
// real files behind them (fake_files.mjs).
async function withWindows(width = 1280) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const windows = await fakeFileWindows(page);
  await page.setViewportSize({ width, height: 900 });
  await page.goto(pathToFileURL(screen).href);
  return { page, errors, windows };
}
const saveNote = (page, re) => page.waitForFunction((src) => new RegExp(src).test(document.getElementById('save-note').textContent), re.source);

test('saving through the save window; names beginning with "_" are refused', async () => {
  const { page, errors, windows } = await withWindows();
  const dir = path.dirname(scratch('x', ''));
  await openSample(page, SAMPLE);

  await page.locator('#name').fill('_テスト');
  await page.click('#save');
  assert.match(await page.locator('#save-note').textContent(), /「_」で始まる/);
  assert.match(await page.locator('#name-err').textContent(), /「_」で始まる/);
  assert.equal(windows.windows.length, 0, 'no window for a sample name');

  await page.locator('#name').fill('ハナミズキ予約');
  windows.answers.save.push(path.join(dir, '_コピー.json'));
  await page.click('#save');
  await saveNote(page, /_コピー/);
  assert.equal(fs.existsSync(path.join(dir, '_コピー.json')), false, 'a name changed to "_…" in the window is not written');

  windows.answers.save.push(path.join(dir, 'ハナミズキ予約.json'));
  await page.click('#save');
  await saveNote(page, /に保存しました/);
  assert.equal(windows.windows.at(-1).suggestedName, 'ハナミズキ予約.json');
  assert.equal(fs.readFileSync(path.join(dir, 'ハナミズキ予約.json'), 'utf8'), await page.locator('#json').textContent());
  assert.deepEqual(errors, []);
  await page.close();
});

test('saving over a configuration the screen did not load asks first; "no" leaves it, "yes" keeps it as _前回_…', async () => {
  const dir = path.dirname(scratch('x', ''));
  const theirs = path.join(dir, 'ハナミズキ予約.json');
  const original = JSON.stringify({ name: 'ハナミズキ予約', columns: { 予約日: '日付', 開始: '開始' } }, null, 2);
  fs.writeFileSync(theirs, original);
  const { page, errors, windows } = await withWindows();
  await openSample(page, SAMPLE);
  await page.locator('#name').fill('ハナミズキ予約');
  for (const yes of [false, true]) {
    windows.answers.save.push(theirs);
    await page.click('#save');
    assert.match(await question(page), /^保存すると「ハナミズキ予約\.json」の中身（名前 ハナミズキ予約、列 日付・開始）が、この画面で作った設定で置き換わります。置き換えますか？置き換える前の中身は「_前回_ハナミズキ予約\.json」に残します。$/);
    if (!yes) {
      await answer(page, '置き換えない');
      await saveNote(page, /保存はしていません/);
      assert.equal(fs.readFileSync(theirs, 'utf8'), original, 'byte for byte');
      continue;
    }
    await answer(page, '置き換える');
    assert.match(await question(page), /「_前回_ハナミズキ予約\.json」として残します/);
    windows.answers.save.push(path.join(dir, '_前回_ハナミズキ予約.json'));
    await answer(page, '残す場所を選ぶ');
    await saveNote(page, /に保存しました/);
    assert.deepEqual(windows.windows.at(-1), { kind: 'save', suggestedName: '_前回_ハナミズキ予約.json', startIn: 'ハナミズキ予約.json' });
    assert.equal(fs.readFileSync(path.join(dir, '_前回_ハナミズキ予約.json'), 'utf8'), original);
    assert.equal(fs.readFileSync(theirs, 'utf8'), await page.locator('#json').textContent());
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('the clinic\'s chairs from its settings file: offered in the chair map, and a chair it does not have is marked', async () => {
  const settings = scratch('医院設定.json', JSON.stringify({ clinic_name: 'ハナミズキ歯科',
    chair_groups: [{ role: 'Dr', chairs: ['ユニット1'] }, { role: 'DH', chairs: ['ユニット2'] }], counseling_rooms: ['相談室'] }));
  for (const width of [375, 1280]) {
    const { page, errors } = await openPage(context, screen, width);
    // Before any settings file: the built-in chairs, and said so.
    assert.match(await page.locator('#clinic-from').textContent(), /初期値のチェア（DH1、DH2、DH3、DH4、DH5、DH6、DH7、Dr1、Dr2、カウンセリング1、カウンセリング2）/);
    await page.setInputFiles('#clinic-file', settings);
    await page.waitForFunction(() => /チェア名を読みました/.test(document.getElementById('status').textContent));
    assert.deepEqual(await page.$$eval('#chair-names option', (os) => os.map((o) => o.value)), ['ユニット1', 'ユニット2', '相談室']);
    await openSample(page, SAMPLE);
    const rows = await page.$$eval('#chair-map .map-row', (rs) => rs.map((r) => [r.dataset.from, r.classList.contains('special'), r.querySelector('.means').textContent]));
    // The export also writes one chair in full-width digits: another name.
    const unknown = ['ユニット3', 'ユニット１'];
    assert.deepEqual(rows.map((r) => r[0]).sort(), ['ユニット1', 'ユニット2', '相談室', ...unknown].sort());
    for (const [from, special, means] of rows) {
      assert.equal(special, unknown.includes(from), from);
      assert.equal(means, special ? `医院設定にないチェア「${from}」: 特殊枠として数えます`
        : from === '相談室' ? 'カウンセリングの部屋「相談室」' : `治療のチェア「${from}」`, from);
    }
    assert.match(await page.locator('#chair-note').textContent(), /^医院設定にないチェア名が 2 つあります（赤い印）: ユニット3、ユニット１。/);
    await page.locator('#chair-map [data-from="ユニット3"]').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifacts, `import-config-chairs-${width}.png`) });
    // Mapped onto a chair of the clinic: no longer marked.
    await page.locator('#chair-map [data-from="ユニット3"] input').fill('ユニット2');
    await page.locator('#chair-map [data-from="ユニット１"] input').fill('ユニット1');
    assert.equal(await page.locator('#chair-map .map-row.special').count(), 0);
    assert.equal(await page.locator('#chair-note').isVisible(), false);
    const fit = await page.evaluate(() => ({ body: document.body.scrollWidth, inner: window.innerWidth }));
    assert.ok(fit.body <= fit.inner, JSON.stringify(fit));
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('a configuration sorune refuses, the screen refuses in the same words', async () => {
  const cases = [
    ['not UTF-8', Buffer.from([...Buffer.from('{"name": "'), 0x82, 0xb3, ...Buffer.from('"}')])],
    ['a number too large (no "Infinity.0")', Buffer.from('{"name": "x", "columns": {"開始": 1e999999}}')],
    ['a lone surrogate', Buffer.from('{"name": "\\udc00"}')],
    ['CR-only line ends', Buffer.from('{\r"name": "x",\r"columns": {"開始" "時刻"}\r}')],
  ];
  const { page, errors } = await openPage(context, screen, 1280);
  for (const [what, bytes] of cases) {
    const config = scratch('設定.json', bytes);
    const refused = readback(SAMPLE, config).refusal;
    assert.ok(refused, `${what}: sorune refuses it`);
    const theirs = refused.match(/^(取り込み設定「設定\.json」を読み取れません: .*?。)この設定では/)?.[1];
    assert.ok(theirs, refused);
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.setInputFiles('#config-file', config);
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    assert.equal(await page.locator('#status').textContent(), `${theirs}画面の内容は変わっていません。`, what);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('a shipped configuration opened and saved unchanged is the same file, explanations included', async () => {
  const dir = path.join(resources, '取り込み設定');
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.json'));
  assert.ok(files.length >= 2);
  for (const file of files) {
    const { page, errors } = await openPage(context, screen, 1280);
    await openConfig(page, path.join(dir, file));
    const original = fs.readFileSync(path.join(dir, file));
    const config = JSON.parse(original.toString('utf8'));
    assert.equal(await page.locator('#name').inputValue(), config.name ?? '', file);
    const { name, bytes } = await download(page);
    assert.equal(name, `${config.name}.json`, file);
    assert.ok(bytes.equals(original), `${file} comes back byte for byte`);
    assert.deepEqual(errors, [], file);
    await page.close();
  }
});

test('an opened configuration decides the header row; edits keep the file\'s other keys', async () => {
  const { page, errors } = await openPage(context, screen, 1280);
  const config = {
    name: 'ハナミズキ予約',
    メモ: '院内のメモは残ります',
    encoding: 'sjis',
    columns: { 予約日: '来院日', 時間帯: '', 開始: '開始時刻', 終了: '終了時刻', 氏名: '患者氏名', 独自: '出力日時' },
    chair_map: { ユニット1: 'Dr1' },
    skip_status: 'キャンセル',
  };
  await openConfig(page, scratch('ハナミズキ予約.json', JSON.stringify(config)));
  await openSample(page, SAMPLE);
  assert.equal(await column(page, '開始').locator('select option:checked').textContent(), 'B列: 開始時刻');
  await column(page, 'スタッフ').locator('select').selectOption({ label: 'I列: 担当医' });
  const { bytes } = await download(page);
  const saved = JSON.parse(bytes.toString('utf8'));
  // No empty gender_map is added to a file that had none.
  assert.deepEqual(Object.keys(saved), ['name', 'メモ', 'encoding', 'columns', 'chair_map', 'skip_status']);
  assert.equal(saved.メモ, config.メモ);
  assert.equal(saved.encoding, 'sjis');
  assert.deepEqual(saved.columns, { ...config.columns, スタッフ: '担当医' });
  assert.deepEqual(saved.skip_status, ['キャンセル']);
  const read = readback(SAMPLE, scratch('ハナミズキ予約.json', bytes));
  assert.deepEqual((await preview(page)).records, read.records);
  assert.deepEqual(errors, []);
  await page.close();
});

// Small exports for the preview rules that are easy to get wrong. Each goes
// through the screen (configuration opened, then the export) and through
// sorune's reader; the two must agree. `sep` names the separator the case is
// about, checked against the reader's own choice.
const base = { 予約日: '日付', 開始: '開始', 終了: '終了', 氏名: '氏名' };
const CASES = [
  { name: 'comma and tab counted equal: the comma wins', sep: ',',
    csv: '日付,開始,終了\tメモ\tx\n2026/7/6,9:00,9:30\tあ\tい\n', columns: { 予約日: '日付', 開始: '開始', 特記事項: '終了\tメモ\tx' } },
  { name: 'tab and semicolon counted equal: the tab wins', sep: '\t',
    csv: '日付\t開始\t終了;メモ;x\n2026/7/6\t9:00\t9:30;あ;い\n', columns: { 予約日: '日付', 開始: '開始', 終了: '終了;メモ;x' } },
  { name: 'no separator in the first 10 lines: the comma, even for semicolons further down', sep: ',',
    csv: '時刻\n' + '9:00\n'.repeat(10) + '10:00;佐藤\n', columns: { 開始: '時刻', 氏名: '時刻' } },
  { name: 'semicolons with more commas inside quotes: split at commas', sep: ',',
    csv: '"日付";"開始";"氏名";"メモ"\n"2026/7/6";"9:00";"山田";"a,b,c,d,e,f,g,h"\n', columns: { 予約日: '日付', 開始: '開始', 氏名: '氏名' } },
  { name: 'a title line with one header text is skipped; the header needs two',
    csv: '日付,2026/07/06 の予約\n日付,開始,終了,氏名\n2026/7/6,9:00,9:30,山田\n', columns: base },
  { name: 'a title line with two header texts is taken for the header',
    csv: '氏名,日付\n日付,開始,終了,氏名\n2026/7/6,9:00,9:30,山田\n', columns: base },
  { name: 'one configured column: the first row holding it is the header',
    csv: 'x,開始\n開始,y\n9:00,z\n', columns: { 開始: '開始' } },
  { name: 'a header cell with spaces is found in the search but not by the column',
    csv: '日付, 開始 ,終了,氏名\n2026/7/6,9:00,9:30,山田\n', columns: base },
  { name: 'a header written with the same spaces is found',
    csv: '日付, 開始 ,終了,氏名\n2026/7/6,9:00,9:30,山田\n', columns: { ...base, 開始: ' 開始 ' } },
  { name: 'two equal headers: the rightmost column, absent in a short row',
    csv: '日付,開始,氏名,氏名\n2026/7/6,9:00,山田,佐藤\n2026/7/6,10:00,鈴木\n', columns: base },
  { name: 'status from 区分 when 状態 is empty; a skip word inside a longer word',
    csv: '日付,開始,区分,状態,氏名\n2026/7/6,9:00,キャンセル待ち,,A\n2026/7/6,9:30,キャンセル,予約,B\n2026/7/6,10:00,,患者都合キャンセル,C\n2026/7/6,10:30,,,D\n2026/7/6,11:00,無断,来院,E\n',
    columns: { 予約日: '日付', 開始: '開始', 区分: '区分', 状態: '状態', 氏名: '氏名' }, skip_status: ['キャンセル', '', '無断'] },
  { name: '時間帯: no separator, the wave dash, an unreadable start, a trailing dash',
    csv: '日付,時間,開始,氏名\n2026/7/6,9:00,8:00,A\n2026/7/6,9:00〜9:30,8:00,B\n2026/7/6,9:00～9:30,,C\n2026/7/6,午前,,D\n2026/7/6,,8:00,E\n2026/7/6,9:00-,,F\n2026/7/6,９：００－９：３０,,G\n',
    columns: { 予約日: '日付', 時間帯: '時間', 開始: '開始', 氏名: '氏名' } },
  { name: 'dates: unreadable ones stay as text; eras, full-width digits, years before Reiwa',
    csv: '日付,開始\n未定,9:00\n,9:00\n20260717,9:00\n令和8年7月17日,9:00\nＲ08.7.17,9:00\n2026-07-17(金),9:00\n1999/1/2,9:00\n"R\u000b8.7.17",9:00\nR\u00858.7.17,9:00\nR\ufeff8.7.17,9:00\n令和\u30008.7.17,9:00\nR 123456789012345678901.7.1,9:00\n',
    columns: { 予約日: '日付', 開始: '開始' } },
  { name: 'times: hours and minutes found anywhere, or the text kept',
    csv: '開始,終了\n9:0,12:30:00\n9時00分,900\n 午後1:5 ,１３：４５\n0930,\n', columns: { 開始: '開始', 終了: '終了' } },
  { name: 'names, ages and the exact maps',
    csv: '日付,開始,氏名,年齢,性別,チェア\n2026/7/6,9:00,山田　花子,45歳,M,ユニット1\n2026/7/6,9:00,　佐藤　 ,４５,m,ユニット１\n2026/7/6,9:00,鈴木,1歳6か月,F,ﾕﾆｯﾄ1\n2026/7/6,9:00,高橋,,,ユニット1 \n',
    columns: { 予約日: '日付', 開始: '開始', 氏名: '氏名', 年齢: '年齢', 性別: '性別', チェア: 'チェア' },
    chair_map: { ユニット1: 'Dr1' }, gender_map: { M: '男', F: '女' } },
  { name: 'quoting: doubled quotes, text after a closing quote, a stray quote, a line break inside quotes, spaces kept',
    csv: '日付,開始,氏名,メモ\n2026/7/6,9:00,"山田 ""太郎""",a\n2026/7/6,9:00,"山田"花子,b\n2026/7/6,9:00,山"田,c\n2026/7/6,9:00,"山田\r\n花子", d \n2026/7/6,9:00,"佐藤,一郎"\n2026/7/6,9:00,"閉じない\n',
    columns: { ...base, 特記事項: 'メモ' } },
  { name: 'empty lines and short rows',
    csv: '\n日付,開始,終了,氏名\n\n2026/7/6,9:00\n,\n2026/7/6,10:00,10:30,山田\r\n\r\n', columns: base },
  { name: 'a lone CR between records is refused',
    csv: '日付,開始,終了,氏名\n2026/7/6,9:00,9:30,山田\r2026/7/7,9:00,9:30,佐藤\n', columns: base },
  { name: 'cp932 bytes read as UTF-8: refused with the encoding named',
    bytes: encode('shift_jis', '日付,開始,終了,氏名\r\n2026/7/6,9:00,9:30,山田\r\n'), columns: base },
  { name: 'cp932 under the label shift_jis, with half-width katakana', encoding: 'shift_jis',
    bytes: encode('shift_jis', '日付,開始,氏名,チェア\r\n2026/7/6,9:00,ﾔﾏﾀﾞ ﾊﾅｺ,ﾕﾆｯﾄ1\r\n'), columns: { 予約日: '日付', 開始: '開始', 氏名: '氏名', チェア: 'チェア' } },
  { name: 'EUC-JP', encoding: 'euc-jp',
    bytes: encode('euc-jp', '日付,開始,氏名\n2026/7/6,9:00,山田　花子\n'), columns: { 予約日: '日付', 開始: '開始', 氏名: '氏名' } },
  { name: 'a byte-order mark read as utf-8 stays in the first header', encoding: 'utf-8',
    bytes: Buffer.from('\ufeff日付,開始,氏名\n2026/7/6,9:00,山田\n'), columns: { 予約日: '日付', 開始: '開始', 氏名: '氏名' } },
  { name: 'a byte-order mark read as utf-8-sig is dropped',
    bytes: Buffer.from('\ufeff日付,開始,氏名\n2026/7/6,9:00,山田\n'), columns: { 予約日: '日付', 開始: '開始', 氏名: '氏名' } },
  { name: 'UTF-16 with its mark', encoding: 'utf-16',
    bytes: Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('日付\t開始\t氏名\r\n2026/7/6\t9:00\t山田\r\n', 'utf16le')]), columns: { 予約日: '日付', 開始: '開始', 氏名: '氏名' } },
  { name: 'no configured header in the first 30 rows: row 0 is the header and nothing is read',
    csv: 'a,b\n2026/7/6,9:00\n', columns: base },
  { name: 'an empty file', csv: '', columns: base },
  { name: 'a grid export needs no columns', grid: true,
    csv: '2026年7月6日,,\n時間,Dr1,DH1\n9:00,"9:00-9:30<1024>\n山田 花子/ヤマダハナコ/45歳/初診/穂鷹",\n9:30,,"9:30～10:00＜1188＞\n佐藤/クリーニング/田中"\n',
    columns: base },
];

test('preview rules, case by case, as sorune reads them', async () => {
  for (const c of CASES) {
    const config = { name: 'テスト', encoding: c.encoding ?? 'utf-8-sig', columns: c.columns };
    for (const key of ['chair_map', 'gender_map', 'skip_status']) if (c[key]) config[key] = c[key];
    const exportFile = scratch('export.csv', c.bytes ?? Buffer.from(c.csv, 'utf8'));
    const configFile = scratch('テスト.json', JSON.stringify(config, null, 2));
    const read = readback(exportFile, configFile);
    if (c.sep) {
      const rows = JSON.parse(execFileSync(readbackExe, ['--rows', config.encoding, exportFile], { encoding: 'utf8' }));
      assert.equal(rows.sep, c.sep, `${c.name}: the reader's separator`);
    }

    const { page, errors } = await openPage(context, screen, 1280);
    await openConfig(page, configFile);
    await openSample(page, exportFile);
    const shown = await preview(page);
    if (c.grid) {
      assert.deepEqual(shown, { grid: true }, c.name);
      assert.ok(read.records && read.records.length >= 2, `${c.name}: sorune reads the grid without the columns`);
    } else if (read.refusal) {
      assert.ok(shown.refusal, `${c.name}: sorune refuses (${read.refusal}), so must the screen`);
    } else {
      assert.ok(shown.records, `${c.name}: ${shown.refusal}`);
      assert.deepEqual(shown.records, read.records, c.name);
      assert.equal(shown.count, `${read.records.length}件`, c.name);
    }
    // The configuration the screen would save reads the export the same way.
    if (!c.grid) {
      const text = await page.locator('#json').textContent();
      assert.deepEqual(readback(exportFile, scratch('テスト.json', text)), read, `${c.name}: saved again`);
    }
    assert.deepEqual(errors, [], c.name);
    await page.close();
  }
});

// Every single byte, every lead byte with every second byte, and every
// three-byte EUC-JP code, each on a line of its own.
function byteLines(kind) {
  const seqs = [];
  for (let b = 0; b < 256; b++) if (b !== 0x0a) seqs.push([b]);
  if (kind === 'cp932') {
    for (let lead = 0x81; lead <= 0xfc; lead++) {
      if (lead > 0x9f && lead < 0xe0) continue;
      for (let t = 0; t < 256; t++) if (t !== 0x0a) seqs.push([lead, t]);
    }
  } else if (kind === 'euc-jp') {
    for (let lead = 0x8e; lead <= 0xfe; lead++) {
      if (lead > 0x8f && lead < 0xa1) continue;
      for (let t = 0; t < 256; t++) if (t !== 0x0a) seqs.push([lead, t]);
    }
    for (let a = 0xa0; a <= 0xff; a++) for (let b = 0xa0; b <= 0xff; b++) seqs.push([0x8f, a, b]);
    for (let t = 0; t < 256; t++) if (t !== 0x0a) seqs.push([0x8f, 0xb0, t]);
  } else {
    for (let a = 0xc0; a < 0x100; a += 3) for (let b = 0x70; b < 0xd0; b += 7) seqs.push([a, b, 0x80 + (a % 64)]);
  }
  return { seqs, bytes: Buffer.from(seqs.flatMap((s) => [...s, 0x0a])) };
}

test('the screen decodes every byte and code as sorune does', async () => {
  const { page, errors } = await openPage(context, screen, 1280);
  for (const [label, kind] of [['cp932', 'cp932'], ['Shift_JIS', 'cp932'], ['euc-jp', 'euc-jp'], ['utf-8', 'utf-8'], ['latin-1', 'latin-1']]) {
    const { seqs, bytes } = byteLines(kind);
    const file = scratch('bytes.bin', bytes);
    const theirs = JSON.parse(execFileSync(readbackExe, ['--decode', label, file], { encoding: 'utf8', maxBuffer: 1 << 26 })).split('\n');
    const ours = (await page.evaluate(([b, l]) => window.soruneImport.decode(Uint8Array.from(b), l), [[...bytes], label])).split('\n');
    const hex = (s) => [...s].map((ch) => ch.codePointAt(0).toString(16)).join(' ');
    const wrong = [];
    for (let i = 0; i < seqs.length; i++) {
      if (ours[i] !== theirs[i]) wrong.push(`${seqs[i].map((x) => x.toString(16)).join(' ')}: ${hex(theirs[i] ?? '')} / ${hex(ours[i] ?? '')}`);
    }
    assert.deepEqual(wrong.slice(0, 20), [], `${label}: sorune / screen`);
    assert.equal(ours.length, theirs.length, label);
  }
  // With and without a byte-order mark, and UTF-16 in both byte orders.
  const samples = [
    ['utf-8-sig', Buffer.from('\ufeff予約\ufeff')], ['utf-8-sig', Buffer.from('予約')], ['utf-8', Buffer.from('\ufeff予約')],
    ['utf-16', Buffer.concat([Buffer.from([0xfe, 0xff]), Buffer.from('予約', 'utf16le').swap16()])],
    ['utf-16', Buffer.from('予約𠮷', 'utf16le')], ['UTF-16', Buffer.from([0xff, 0xfe, 0x88, 0x4e, 0x3d])],
  ];
  for (const [label, bytes] of samples) {
    const file = scratch('bytes.bin', bytes);
    const theirs = JSON.parse(execFileSync(readbackExe, ['--decode', label, file], { encoding: 'utf8' }));
    const ours = await page.evaluate(([b, l]) => window.soruneImport.decode(Uint8Array.from(b), l), [[...bytes], label]);
    assert.equal(ours, theirs, `${label} ${bytes.toString('hex')}`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('every link of the screen leads to a page beside it, and to an answer that exists there', async () => {
  const { page, errors } = await openPage(context, screen, 1280);
  const links = await page.$$eval('a[href]', (as) => as.map((a) => a.href));
  assert.ok(links.length >= 4);
  for (const url of links) {
    const target = new URL(url);
    const file = fileURLToPath(target);
    assert.equal(path.dirname(file), path.dirname(screen), url);
    assert.ok(fs.existsSync(file), `${path.basename(file)} lies beside the screen`);
    if (target.hash) {
      const other = await openPage(context, file, 1280);
      assert.equal(await other.page.locator(`[id="${decodeURIComponent(target.hash.slice(1))}"]`).count(), 1, url);
      await other.page.close();
    }
  }
  assert.deepEqual(errors, []);
  await page.close();
});

for (const width of [375, 1280]) {
  test(`the screen at ${width} px with an export open: no errors, nothing scrolls sideways`, async () => {
    const before = leftPage.length;
    const { page, errors } = await openPage(context, screen, width);
    await openSample(page, SAMPLE);
    await page.locator('#name').fill('ハナミズキ予約');
    const fit = await page.evaluate(() => ({ body: document.body.scrollWidth, root: document.documentElement.scrollWidth, inner: window.innerWidth }));
    assert.ok(fit.body <= fit.inner && fit.root <= fit.inner, JSON.stringify(fit));
    await page.screenshot({ path: path.join(artifacts, `import-config-${width}.png`), fullPage: true });
    assert.deepEqual(errors, []);
    assert.deepEqual(leftPage.slice(before), []);
    await page.close();
  });
}
