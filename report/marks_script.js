// The result page's 確認済み marks, inlined into the page after shared.js
// (report/marks_script.h). Every open finding card gets 「確認済みにする」
// with an optional reason; the mark goes into 確認済み.json in the data
// folder, written in place where the browser lets a page write a file it was
// handed once (the handle to that one file is kept, never one to a folder:
// every page opened from a file shares the store), and downloaded with the
// same bytes elsewhere. The card then moves into 確認済み（N件） and every
// count on the page follows; a mark is undone from there.
(function () {
  'use strict';
  var shared = window.soruneShared;
  var source = document.getElementById('sorune-review');
  if (!shared || !source) return;
  var review;
  try {
    review = JSON.parse(source.textContent);
  } catch (e) {
    return;  // written by the program; a page without it offers no marks
  }
  var el = shared.el;
  var Num = shared.Num;

  var FILE_NAME = '確認済み.json';
  var SETTINGS_NAME = '医院設定.json';  // the settings screen keeps its file's handle under this name
  var MARKS_FILE = typeof review.marks_file === 'string' ? review.marks_file : '';
  var FOLDER = MARKS_FILE.replace(/[\\/][^\\/]*$/, '');
  var FOLDER_TEXT = FOLDER ? '「sorune」フォルダ（' + FOLDER + '）' : '「sorune」フォルダ';
  var TODAY = typeof review.today === 'string' ? review.today : '';
  var REASONS = ['意図した予約です', '患者さんに確認しました', '修正済みです'];
  var LEVELS = { err: 0, warn: 1, note: 2 };
  var COUNTED = { err: 'エラー', warn: '警告', note: '注意' };  // the level text each counter box counts
  var PICKER = { id: 'sorune-marks', types: [{ description: '確認済みの記録（' + (MARKS_FILE || FILE_NAME) + '）', accept: { 'application/json': ['.json'] } }] };

  // ---- the file's contents ---------------------------------------------------
  // A 予約日 text (令和8.07.04, digits of any width) as 2026-07-04; null when
  // it is none.
  function isoDay(text) {
    var m = /^令和(\d+)\.(\d{1,2})\.(\d{1,2})$/.exec(String(text).normalize('NFKC').trim());
    if (!m) return null;
    var pad = function (v) { return ('0' + Number(v)).slice(-2); };
    return (2018 + Number(m[1])) + '-' + pad(m[2]) + '-' + pad(m[3]);
  }
  // Whether the 予約日 text is a day before today: a mark of such a day is let
  // go, by the program and by this page alike.
  function pastDay(text) {
    var day = isoDay(text);
    return !!(day && TODAY && day < TODAY);
  }
  function isPast(mark) {
    return mark instanceof Map && pastDay(mark.get('day'));
  }
  function localToday() {
    var d = new Date();
    var pad = function (v) { return ('0' + v).slice(-2); };
    return d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate());
  }
  // A plain value of the page's embedded marks as the shared writer takes it;
  // a mark's members in the file's fixed order, as this page writes them.
  var MARK_ORDER = ['key', 'day', 'reason', 'at'];
  function toMark(v) {
    if (!v || typeof v !== 'object' || Array.isArray(v)) return toDoc(v);
    var keys = MARK_ORDER.filter(function (k) { return k in v; })
      .concat(Object.keys(v).filter(function (k) { return MARK_ORDER.indexOf(k) < 0; }));
    return new Map(keys.map(function (k) { return [k, toDoc(v[k])]; }));
  }
  function toDoc(v) {
    if (Array.isArray(v)) return v.map(toDoc);
    if (typeof v === 'number') return new Num(String(v));
    if (v && typeof v === 'object') {
      var m = new Map();
      Object.keys(v).forEach(function (k) { m.set(k, toDoc(v[k])); });
      return m;
    }
    return v;
  }
  function emptyDoc() { return new Map([['version', new Num('1')], ['marks', []]]); }
  // What the file held when the program made this page: what a download
  // starts from, where the page cannot read the file.
  var known = (function () {
    var doc = emptyDoc();
    if (Array.isArray(review.marks)) doc.set('marks', review.marks.map(toMark));
    return doc;
  })();

  // The document in the file's bytes; a text (why, in plain words) when it
  // is not a marks file this page may write over.
  function docOf(bytes) {
    if (!bytes || !bytes.length || /^\s*$/.test(new TextDecoder().decode(bytes))) return emptyDoc();
    var doc;
    try {
      doc = shared.readJson(bytes);
    } catch (e) {
      return e instanceof shared.JsonMistake ? e.words('「' + FILE_NAME + '」') : '「' + FILE_NAME + '」を読み取れません。';
    }
    if (!(doc instanceof Map)) return '「' + FILE_NAME + '」の中身が「{」で始まっていません。';
    var v = doc.get('version');
    if (doc.has('version') && !(v instanceof Num && Number(v.raw) === 1)) {
      return '「' + FILE_NAME + '」は、このページが知らない形（version ' + (v instanceof Num ? v.raw : JSON.stringify(v)) + '）で書かれています。';
    }
    if (doc.has('marks') && !Array.isArray(doc.get('marks'))) return '「' + FILE_NAME + '」の「marks」が一覧（[ ]）ではありません。';
    return doc;
  }

  // `doc` with the change made: the finding `change.key` marked (with its
  // day and reason) or unmarked, marks of days before today dropped, and
  // everything else the file holds kept as it was.
  function changed(doc, change) {
    var out = new Map();
    if (!doc.has('version')) out.set('version', new Num('1'));
    doc.forEach(function (v, k) { out.set(k, v); });
    var marks = (out.get('marks') || []).filter(function (m) {
      return !isPast(m) && !(m instanceof Map && m.get('key') === change.key);
    });
    if (change.add) {
      marks.push(new Map([['key', change.key], ['day', change.day], ['reason', change.reason], ['at', change.at]]));
    }
    out.set('marks', marks);
    return out;
  }

  // ---- where the file lives --------------------------------------------------
  var canWrite = shared.canWrite;
  var handle = null;  // the file's handle once this page may write it

  // Whether the file is there already: the program read marks from it. (A
  // file of past marks only is chosen in the save window then, which
  // empties it: nothing is lost that still counts.)
  function fileExists() {
    return Array.isArray(review.marks) && review.marks.length > 0;
  }

  // Asks the staff for the file once; the handle, or a text saying why there
  // is none (null when they chose to stop).
  async function pickFile() {
    var exists = fileExists();
    var lines = ['確認済みにした指摘は、' + FOLDER_TEXT + 'の「' + FILE_NAME + '」に書いて残します。次のチェックからは、その指摘を「確認済み」にたたんで表示します。',
      exists ? 'このあと出るファイルの画面で、次のファイルを選んでください: ' + MARKS_FILE
        : 'このあと出る保存の画面で、次のフォルダに「' + FILE_NAME + '」の名前のまま保存してください: ' + FOLDER,
      '選ぶのは、このブラウザでははじめの一回だけです。'];
    var go = await shared.ask(lines, [{ text: 'やめる', value: false }, { text: exists ? 'ファイルを選ぶ' : '保存する場所を選ぶ', value: true }]);
    if (!go) return null;
    var start = await shared.store.get(SETTINGS_NAME);  // lies in the data folder, where the marks belong
    var opts = Object.assign({}, PICKER, start ? { startIn: start } : {});
    try {
      if (exists) return (await window.showOpenFilePicker(opts))[0];
      return await window.showSaveFilePicker(Object.assign({ suggestedName: FILE_NAME }, opts));
    } catch (e) {
      if (e && e.name === 'AbortError') return 'ファイルの画面で何も選ばれなかったため、代わりに';
      return 'ブラウザのファイルの画面が使えなかったため、代わりに';
    }
  }

  // The handle to write, asking the browser or the staff as needed; a text
  // when the page must download instead, null when the staff stopped.
  // `picked` says whether the staff chose it just now (a file the save
  // window names may not exist until it is written).
  var picked = false;
  async function writableFile() {
    picked = false;
    var h = handle || await shared.store.get(FILE_NAME);
    if (h) {
      if (await shared.allowed(h, 'readwrite')) return h;
      return 'ブラウザが「' + FILE_NAME + '」への書き込みを許可しなかったため、代わりに';
    }
    picked = true;
    h = await pickFile();
    if (!h || typeof h === 'string') return h;
    if (h.name !== FILE_NAME) {
      return { wrong: '選ばれたファイルは「' + h.name + '」でした。soruneが読むのは ' + MARKS_FILE + ' だけです。もう一度押して、「' + FILE_NAME + '」を選んでください。' };
    }
    return h;
  }

  // ---- writing -----------------------------------------------------------------
  function download(change, why) {
    known = changed(known, change);
    shared.download(shared.dump(known), FILE_NAME);
    say(why + '「' + FILE_NAME + '」をダウンロードしました（ダウンロードのフォルダ）。それを' + FOLDER_TEXT + 'に移して、前からある ' + FILE_NAME
      + ' と置き換えてください（なければそのまま入れてください）。置き換えると、次のチェックから'
      + (change.add ? 'この指摘は「確認済み」にたたまれます。' : 'この指摘はまた確認が必要な指摘として出ます。'), why ? 'bad' : 'ok');
    return 'download';
  }

  // Makes `change` in the file: read, merge, write. 'file' when written,
  // 'download' when the download in its place holds it, false (with the
  // reason on the page) when neither does.
  async function write(change) {
    if (!canWrite) return download(change, '');
    var h = await writableFile();
    if (h === null) { say('確認済みにはしていません。', 'bad'); return false; }
    if (typeof h === 'string') return download(change, h);
    if (h.wrong) { say(h.wrong, 'bad'); return false; }
    var bytes;
    try {
      bytes = await shared.bytesOf(h);
    } catch (e) {
      say('「' + FILE_NAME + '」を読めなかったため（' + (e && e.message) + '）、確認済みにはしていません。もう一度押してください。', 'bad');
      return false;
    }
    if (bytes === null && !picked) {
      // Moved or deleted since: the kept handle leads nowhere.
      handle = null;
      await shared.store.forget(FILE_NAME);
      say('前に選んだ「' + FILE_NAME + '」が元の場所に見つかりません（移動したか、名前を変えたか、消したようです）。もう一度押すと、選び直せます。確認済みにはしていません。', 'bad');
      return false;
    }
    var doc = docOf(bytes);
    if (typeof doc === 'string') {
      say(doc + '書き込むと中身が失われるため、確認済みにはしていません。' + MARKS_FILE + ' を別の名前に変えてからもう一度押すと、新しく作ります。', 'bad');
      return false;
    }
    var next = changed(doc, change);
    try {
      await shared.writeBytes(h, shared.utf8Bytes(shared.dump(next)));
    } catch (e) {
      say('「' + FILE_NAME + '」に書き込めませんでした（' + (e && e.message) + '）。確認済みにはしていません。もう一度押してください。', 'bad');
      return false;
    }
    known = next;
    if (h !== handle) {
      handle = h;
      shared.store.put(FILE_NAME, h);
    }
    return 'file';
  }

  // One write at a time, in the order asked.
  var queue = Promise.resolve();
  function commit(change) {
    var run = queue.then(function () { return write(change); }).catch(function (e) {
      say('確認済みの記録を書けませんでした（' + (e && e.message) + '）。', 'bad');
      return false;
    });
    queue = run;
    return run;
  }

  // ---- the message line --------------------------------------------------------
  var msg = el('div', { class: 'marks-msg', role: 'status', hidden: '' });
  var msgText = el('span', { class: 'marks-msg-text' });
  var msgClose = el('button', { type: 'button', class: 'marks-msg-close', 'aria-label': '閉じる', text: '×' });
  msgClose.addEventListener('click', function () { msg.hidden = true; });
  msg.appendChild(msgText);
  msg.appendChild(msgClose);
  document.body.appendChild(msg);
  function say(text, kind) {
    msgText.textContent = text;
    msg.className = 'marks-msg ' + kind;
    msg.hidden = false;
  }

  // ---- the cards -----------------------------------------------------------------
  function levelOf(card) {
    for (var k in LEVELS) if (card.classList.contains(k)) return k;
    return null;
  }
  // The counter box a card counts in: none for a level the clinic defined
  // (shown as a note, counted in no box).
  function counterOf(card) {
    var lv = levelOf(card);
    var pill = card.querySelector('.lv');
    if (!lv || !pill || pill.textContent.trim() !== COUNTED[lv]) return null;
    return document.querySelector('.count.' + lv + ' .n');
  }
  function bump(node, by, unit) {
    if (!node) return;
    var n = parseInt(node.textContent, 10);
    if (!isNaN(n)) node.textContent = String(Math.max(0, n + by)) + (unit || '');
  }
  function openCards() {
    return Array.prototype.filter.call(document.querySelectorAll('.card[data-key]'), function (c) {
      return !c.classList.contains('handled') && !c.classList.contains('gone');
    });
  }
  // The day's chip: its count, and the colour of the most serious open
  // finding left on that day.
  function updateChip(day, by) {
    var chip = Array.prototype.find.call(document.querySelectorAll('.dchip[data-day]'), function (b) { return b.getAttribute('data-day') === day; });
    if (!chip) return;
    bump(chip.querySelector('.dc-n'), by, '件');
    var worst = null;
    openCards().forEach(function (c) {
      var lv = levelOf(c);
      if (c.getAttribute('data-day') === day && lv && (worst === null || LEVELS[lv] < LEVELS[worst])) worst = lv;
    });
    ['err', 'warn', 'note', 'none'].forEach(function (k) { chip.classList.remove(k); });
    chip.classList.add(worst || 'none');
    if (worst) chip.title = 'いちばん重い指摘: ' + COUNTED[worst];
    else chip.removeAttribute('title');
  }
  // Every count that stands beside the open cards, for `card` leaving them
  // (by -1) or coming back (by +1).
  function recount(card, by) {
    bump(counterOf(card), by);
    if (card.querySelector('.card-head .new')) bump(document.getElementById('new-count'), by);
    // The banner's headline: the errors on the alert banner, every other
    // finding on the good one.
    var headline = document.getElementById('banner-count');
    var banner = headline && headline.closest('.banner');
    if (banner && banner.classList.contains('alert') === (levelOf(card) === 'err')) bump(headline, by);
    updateChip(card.getAttribute('data-day'), by);
    var list = document.getElementById('handled-list');
    if (list) {
      bump(list.querySelector('summary .n'), -by);
      list.hidden = !list.querySelector('.card');
    }
  }

  // The folded list of handled cards, made when the page has none yet.
  function handledList() {
    var list = document.getElementById('handled-list');
    if (list) return list;
    list = el('details', { class: 'handled-list', id: 'handled-list' },
      [el('summary', {}, ['確認済み（', el('span', { class: 'n', text: '0' }), '件）'])]);
    var gone = document.querySelector('details.gone-list');
    var open = openCards();
    if (gone) gone.parentNode.insertBefore(list, gone);
    else if (open.length) open[open.length - 1].after(list);
    return list;
  }
  function monthDay(iso) {
    var m = /^\d{4}-(\d{2})-(\d{2})$/.exec(iso);
    return m ? Number(m[1]) + '/' + Number(m[2]) : iso;
  }

  var spots = new WeakMap();  // where a card folded on this visit stood

  function fold(card, reason, at) {
    var spot = document.createComment('');
    card.before(spot);
    spots.set(card, spot);
    var tools = card.querySelector('.mark');
    if (tools) tools.remove();
    card.classList.add('handled');
    card.appendChild(el('div', { class: 'handled-note', text: '確認済み ' + monthDay(at) + (reason ? '（' + reason + '）' : '') }));
    addUndo(card);
    handledList().appendChild(card);
    recount(card, -1);
  }

  // Back among the open cards: where it stood on this visit, else after the
  // last open card of its level or a more serious one.
  function unfold(card) {
    card.classList.remove('handled');
    card.querySelectorAll('.handled-note, .mark-undo-row').forEach(function (n) { n.remove(); });
    var spot = spots.get(card);
    if (spot && spot.isConnected) {
      spot.replaceWith(card);
    } else {
      var rank = LEVELS[levelOf(card)] !== undefined ? LEVELS[levelOf(card)] : 3;
      var open = openCards().filter(function (c) { return c !== card; });
      var after = open.filter(function (c) { var r = LEVELS[levelOf(c)]; return (r !== undefined ? r : 3) <= rank; }).pop();
      if (after) after.after(card);
      else if (open.length) open[0].before(card);
      else handledList().before(card);
    }
    spots.delete(card);
    addMarkTools(card);
    recount(card, +1);
  }

  function busy(card, on) {
    card.querySelectorAll('.mark button, .mark input, .mark-undo').forEach(function (b) { b.disabled = on; });
  }

  // A finding of a day gone by can be marked no more: its mark would be let
  // go at once.
  function addMarkTools(card) {
    if (pastDay(card.getAttribute('data-day'))) return;
    var toggle = el('button', { type: 'button', class: 'mark-open', 'aria-expanded': 'false', text: '✔ 確認済みにする' });
    var text = el('input', { type: 'text', class: 'mark-text', maxlength: '200', 'aria-label': '理由（自由に書けます）', placeholder: 'ほかの理由（書かなくてもかまいません）' });
    var choices = REASONS.map(function (r) { return el('button', { type: 'button', class: 'mark-reason', 'aria-pressed': 'false', text: r }); });
    var ok = el('button', { type: 'button', class: 'mark-ok', text: '確認済みにする' });
    var cancel = el('button', { type: 'button', class: 'mark-cancel', text: 'やめる' });
    var pick = el('div', { class: 'mark-pick', hidden: '' }, [
      el('div', { class: 'mark-q', text: '理由をえらぶか書いてください（なくてもかまいません）' }),
      el('div', { class: 'mark-reasons', role: 'group', 'aria-label': '理由' }, choices),
      text,
      el('div', { class: 'mark-actions' }, [cancel, ok]),
    ]);
    var box = el('div', { class: 'mark' }, [toggle, pick]);
    function pressed() {
      choices.forEach(function (b) { b.setAttribute('aria-pressed', String(b.textContent === text.value.trim())); });
    }
    function show(on) {
      pick.hidden = !on;
      toggle.hidden = on;
      toggle.setAttribute('aria-expanded', String(on));
      if (on) choices[0].focus();
      else toggle.focus();
    }
    toggle.addEventListener('click', function () { show(true); });
    cancel.addEventListener('click', function () { show(false); });
    choices.forEach(function (b) {
      b.addEventListener('click', function () {
        text.value = text.value.trim() === b.textContent ? '' : b.textContent;
        pressed();
      });
    });
    text.addEventListener('input', pressed);
    text.addEventListener('keydown', function (ev) { if (ev.key === 'Enter') ok.click(); });
    ok.addEventListener('click', function () {
      var change = { add: true, key: card.getAttribute('data-key'), day: card.getAttribute('data-day'), reason: text.value.trim(), at: localToday() };
      busy(card, true);
      commit(change).then(function (done) {
        busy(card, false);
        if (!done) return;
        fold(card, change.reason, change.at);
        if (done === 'file') say('確認済みにしました（' + MARKS_FILE + ' に書きました）。次のチェックからも、この指摘は「確認済み」にたたまれます。', 'ok');
      });
    });
    card.appendChild(box);
  }

  function addUndo(card) {
    var undo = el('button', { type: 'button', class: 'mark-undo', text: '確認済みを取り消す' });
    undo.addEventListener('click', function () {
      var change = { add: false, key: card.getAttribute('data-key') };
      busy(card, true);
      commit(change).then(function (done) {
        busy(card, false);
        if (!done) return;
        unfold(card);
        if (done === 'file') say('確認済みを取り消しました（' + MARKS_FILE + ' から消しました）。', 'ok');
      });
    });
    card.appendChild(el('div', { class: 'mark-undo-row' }, [undo]));
  }

  openCards().forEach(addMarkTools);
  document.querySelectorAll('.card.handled[data-key]').forEach(addUndo);
})();
