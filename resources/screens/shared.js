// What the two screens share, inlined into each page when it is built:
// reading and writing JSON with key order and number texts kept, refusing
// what sorune's reader refuses in its words, building elements, a question
// asked on the page, downloads, and the file handles kept between visits.
var soruneShared = (function () {
  'use strict';

  // ---- reading JSON as sorune does ------------------------------------------
  // Objects become Maps (JS objects would move keys like "1" to the front),
  // numbers keep the text they were written with.
  function Num(raw) { this.raw = raw; }

  // What kind of mistake, in the words sorune's reader uses for it.
  var MISTAKES = {
    utf8: 'UTF-8 として読めない文字があります。UTF-8 以外の文字コードで保存された可能性があります',
    bom: '先頭の BOM（バイト順マーク）が壊れています',
    control: '「"」で囲んだ文字の中に改行などの見えない文字があります',
    quote: '「"」が閉じられていません',
    escape: '「\\」の使い方が正しくありません',
    number: '数の書き方が正しくありません',
    eof: '途中で終わっています。「}」や「]」が足りないか、ファイルが途中までしか保存されていません',
    trailing: '終わりの「}」のあとに余分な文字があります',
    literal: '「"」で囲まれていない文字か、true・false・null の書き間違いがあります',
    syntax: '「,」「:」や括弧に、足りないものか余分なものがあります',
  };
  // A mistake found while reading: `kind` one of MISTAKES, 'big' or 'empty';
  // `line` and `column` as sorune counts them.
  function JsonMistake(kind, line, column) {
    this.kind = kind;
    this.line = line;
    this.column = column;
  }
  // The message sorune gives, for the file called `what`.
  JsonMistake.prototype.words = function (what) {
    var head = what + 'を読み取れません: ';
    if (this.kind === 'empty') return head + '中身が空です。';
    if (this.kind === 'big') return head + '大きすぎる数があります。';
    return head + this.line + ' 行目 ' + this.column + ' 文字目に書き間違いがあります（' + MISTAKES[this.kind] + '）。';
  };

  // Lines end at LF only, as sorune counts them (a CR alone ends no line);
  // characters are code points.
  function where(text, at) {
    var before = text.slice(0, at);
    var start = before.lastIndexOf('\n') + 1;
    var line = 1;
    for (var k = 0; k < start; k++) if (before.charCodeAt(k) === 10) line++;
    return { line: line, column: Array.from(before.slice(start)).length + 1 };
  }

  // Parses `text`. `cut`, when given, says that the file goes on past the
  // text with a byte that is no UTF-8: {extra} is 1 when that byte begins
  // its character, 2 when it is inside one (sorune counts the character's
  // first bytes as one more character then).
  function parseJson(text, cut) {
    var i = 0, n = text.length;
    function fail(kind, at, extra) {
      var p = where(text, at);
      throw new JsonMistake(kind, p.line, p.column + (extra || 0));
    }
    // The end of the text inside a string: the end of the file, or the
    // byte that is no UTF-8. Elsewhere both read as the character that
    // does not fit there.
    function endOfString() {
      if (cut) fail('utf8', n, cut.extra - 1);
      fail('quote', n);
    }
    function ws() { while (i < n && ' \t\r\n'.indexOf(text[i]) >= 0) i++; }
    function hex4() {
      var v = 0;
      for (var k = 0; k < 4; k++) {
        if (i >= n || !/[0-9a-fA-F]/.test(text[i])) fail('escape', i);
        v = v * 16 + parseInt(text[i], 16);
        i++;
      }
      return v;
    }
    function string() {
      i++;
      var out = '';
      for (;;) {
        if (i >= n) endOfString();
        var c = text[i];
        if (c === '"') { i++; return out; }
        if (c < ' ') fail('control', i);
        if (c !== '\\') { out += c; i++; continue; }
        i++;
        if (i >= n) fail('escape', n);
        var e = text[i];
        var simple = { '"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' };
        if (Object.prototype.hasOwnProperty.call(simple, e)) { out += simple[e]; i++; continue; }
        if (e !== 'u') fail('escape', i);
        i++;
        var cp = hex4();
        if (cp >= 0xdc00 && cp <= 0xdfff) fail('escape', i - 1);
        if (cp >= 0xd800 && cp <= 0xdbff) {
          // A high surrogate must be followed by the escape of a low one.
          if (i >= n || text[i] !== '\\') fail('escape', i);
          i++;
          if (i >= n || text[i] !== 'u') fail('escape', i);
          i++;
          var low = hex4();
          if (low < 0xdc00 || low > 0xdfff) fail('escape', i - 1);
          out += String.fromCharCode(cp, low);
          continue;
        }
        out += String.fromCharCode(cp);
      }
    }
    function digits() { var from = i; while (i < n && text[i] >= '0' && text[i] <= '9') i++; return i > from; }
    function number() {
      var from = i;
      if (text[i] === '-') i++;
      if (text[i] === '0') i++;
      else if (!digits()) fail('number', i);
      if (text[i] === '.') {
        i++;
        if (!digits()) fail('number', i);
      }
      if (text[i] === 'e' || text[i] === 'E') {
        i++;
        if (text[i] === '+' || text[i] === '-') i++;
        if (!digits()) fail('number', i);
      }
      return { t: 'num', v: new Num(text.slice(from, i)), last: i - 1 };
    }
    function literal(word, value) {
      for (var k = 0; k < word.length; k++, i++) {
        if (i >= n || text[i] !== word[k]) fail('literal', i);
      }
      return { t: 'value', v: value, last: i - 1 };
    }
    // The next token, as sorune's reader cuts them; a mistake inside one
    // is that mistake, wherever the token stands.
    function token() {
      ws();
      if (i >= n) {
        if (cut) fail('literal', n);
        return { t: 'eof' };
      }
      var c = text[i];
      if ('{}[]:,'.indexOf(c) >= 0) { i++; return { t: c, last: i - 1 }; }
      if (c === '"') { var s = string(); return { t: 'str', v: s, last: i - 1 }; }
      if (c === 't') return literal('true', true);
      if (c === 'f') return literal('false', false);
      if (c === 'n') return literal('null', null);
      if (c === '-' || (c >= '0' && c <= '9')) return number();
      fail('literal', i);
    }
    function unexpected(tok) {
      if (tok.t === 'eof') fail('eof', n);
      fail('syntax', tok.last);
    }
    function value(tok) {
      if (tok.t === 'num') {
        if (!isFinite(Number(tok.v.raw))) throw new JsonMistake('big', 0, 0);
        return tok.v;
      }
      if (tok.t === 'str' || tok.t === 'value') return tok.v;
      if (tok.t === '{') {
        var m = new Map();
        var t = token();
        if (t.t === '}') return m;
        for (;;) {
          if (t.t !== 'str') unexpected(t);
          var key = t.v;
          t = token();
          if (t.t !== ':') unexpected(t);
          m.set(key, value(token()));
          t = token();
          if (t.t === '}') return m;
          if (t.t !== ',') unexpected(t);
          t = token();
        }
      }
      if (tok.t === '[') {
        var a = [];
        var u = token();
        if (u.t === ']') return a;
        for (;;) {
          a.push(value(u));
          u = token();
          if (u.t === ']') return a;
          if (u.t !== ',') unexpected(u);
          u = token();
        }
      }
      unexpected(tok);
    }
    if (!cut && /^\p{White_Space}*$/u.test(text)) throw new JsonMistake('empty', 0, 0);
    if (text.charCodeAt(0) === 0xfeff) i = 1;
    var v = value(token());
    // After the document, whatever stands there is one thing too many.
    var last;
    try {
      last = token();
    } catch (e) {
      if (e instanceof JsonMistake && e.kind === 'literal') e.kind = 'trailing';
      throw e;
    }
    if (last.t !== 'eof') fail('trailing', last.last);
    return v;
  }

  // Where the bytes stop being UTF-8: {start} of the character, {at} the
  // byte that does not fit; null when they all are.
  function firstNonUtf8(b) {
    var i = 0, n = b.length;
    while (i < n) {
      var c = b[i];
      if (c < 0x80) { i++; continue; }
      var ranges;
      if (c >= 0xc2 && c <= 0xdf) ranges = [[0x80, 0xbf]];
      else if (c === 0xe0) ranges = [[0xa0, 0xbf], [0x80, 0xbf]];
      else if ((c >= 0xe1 && c <= 0xec) || c === 0xee || c === 0xef) ranges = [[0x80, 0xbf], [0x80, 0xbf]];
      else if (c === 0xed) ranges = [[0x80, 0x9f], [0x80, 0xbf]];
      else if (c === 0xf0) ranges = [[0x90, 0xbf], [0x80, 0xbf], [0x80, 0xbf]];
      else if (c >= 0xf1 && c <= 0xf3) ranges = [[0x80, 0xbf], [0x80, 0xbf], [0x80, 0xbf]];
      else if (c === 0xf4) ranges = [[0x80, 0x8f], [0x80, 0xbf], [0x80, 0xbf]];
      else return { start: i, at: i };
      for (var k = 0; k < ranges.length; k++) {
        var x = i + 1 + k;
        if (x >= n || b[x] < ranges[k][0] || b[x] > ranges[k][1]) return { start: i, at: x };
      }
      i += ranges.length + 1;
    }
    return null;
  }

  // The document in the bytes of a file, as sorune's reader takes it;
  // throws a JsonMistake where it refuses the file.
  function readJson(bytes) {
    if (bytes[0] === 0xef && !(bytes[1] === 0xbb && bytes[2] === 0xbf)) throw new JsonMistake('bom', 1, 2);
    var bad = firstNonUtf8(bytes);
    var utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
    if (!bad) return parseJson(utf8.decode(bytes));
    // A file that ends inside a character is read up to it as well.
    var text = utf8.decode(bytes.subarray(0, bad.start));
    return parseJson(text, { extra: bad.at > bad.start ? 2 : 1 });
  }

  // ---- writing JSON ----------------------------------------------------------
  // The form of the first-run setup: two spaces per level, one member or
  // element per line, ": " after keys, "[]" and "{}" when empty, characters
  // outside ASCII as they are.
  function quote(s) {
    return '"' + s.replace(/[\u0000-\u001f"\\]/g, function (c) {
      var named = { '"': '\\"', '\\': '\\\\', '\b': '\\b', '\f': '\\f', '\n': '\\n', '\r': '\\r', '\t': '\\t' };
      return named[c] || '\\u' + ('000' + c.charCodeAt(0).toString(16)).slice(-4);
    }) + '"';
  }
  function dump(v, ind) {
    ind = ind || '';
    var inner = ind + '  ';
    if (v instanceof Map) {
      if (v.size === 0) return '{}';
      var parts = [];
      v.forEach(function (x, k) { parts.push(inner + quote(k) + ': ' + dump(x, inner)); });
      return '{\n' + parts.join(',\n') + '\n' + ind + '}';
    }
    if (Array.isArray(v)) {
      if (v.length === 0) return '[]';
      return '[\n' + v.map(function (x) { return inner + dump(x, inner); }).join(',\n') + '\n' + ind + ']';
    }
    if (v instanceof Num) return v.raw;
    if (typeof v === 'string') return quote(v);
    return JSON.stringify(v);
  }
  function utf8Bytes(text) { return new TextEncoder().encode(text); }
  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var k = 0; k < a.length; k++) if (a[k] !== b[k]) return false;
    return true;
  }

  // ---- the page ----------------------------------------------------------------
  function el(tag, attrs, kids) {
    var e = document.createElement(tag);
    Object.keys(attrs || {}).forEach(function (k) {
      if (k === 'text') e.textContent = attrs[k];
      else if (k === 'class') e.className = attrs[k];
      else e.setAttribute(k, attrs[k]);
    });
    (kids || []).forEach(function (k) { if (k) e.appendChild(typeof k === 'string' ? document.createTextNode(k) : k); });
    return e;
  }

  // Offers `text` as the download `name`.
  function download(text, name) {
    var url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    var a = el('a', { href: url, download: name });
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  // A question on the page: `lines` (texts) and one button per answer;
  // resolves to the value of the answer chosen. The first answer is the
  // careful one and has the focus; Esc chooses it.
  function ask(lines, answers) {
    return new Promise(function (resolve) {
      var box = el('dialog', { class: 'ask', 'aria-labelledby': 'ask-text' });
      var text = el('div', { id: 'ask-text' }, lines.map(function (l) { return el('p', { text: l }); }));
      var buttons = el('div', { class: 'ask-buttons' });
      function done(v) { box.close(); box.remove(); resolve(v); }
      answers.forEach(function (a, k) {
        var b = el('button', { type: 'button', class: k === answers.length - 1 ? 'save' : '', 'data-answer': String(a.value), text: a.text });
        b.addEventListener('click', function () { done(a.value); });
        buttons.appendChild(b);
      });
      box.addEventListener('cancel', function (ev) { ev.preventDefault(); done(answers[0].value); });
      box.appendChild(text);
      box.appendChild(buttons);
      document.body.appendChild(box);
      box.showModal();
      buttons.firstChild.focus();
    });
  }

  // ---- files the browser lets the page write ---------------------------------
  var canWrite = window.isSecureContext === true && typeof window.showOpenFilePicker === 'function';

  // Handles of single files kept between visits, in the settings screen's
  // store, which every page of this browser opened from a file shares. Only
  // handles of files are kept, never of a folder.
  var store = {
    run: function (mode, action) {
      return new Promise(function (resolve, reject) {
        if (!window.indexedDB) { reject(new Error('no storage')); return; }
        var req = indexedDB.open('sorune設定画面', 1);
        req.onupgradeneeded = function () { req.result.createObjectStore('handles'); };
        req.onerror = function () { reject(req.error); };
        req.onsuccess = function () {
          var db = req.result;
          try {
            var t = db.transaction('handles', mode);
            var r = action(t.objectStore('handles'));
            t.oncomplete = function () { db.close(); resolve(r.result); };
            t.onerror = t.onabort = function () { db.close(); reject(t.error); };
          } catch (e) {
            // A handle the storage cannot keep, say.
            db.close();
            reject(e);
          }
        };
      });
    },
    get: function (key) {
      return store.run('readonly', function (s) { return s.get(key); })
        .then(function (h) { return h && h.kind === 'file' && typeof h.getFile === 'function' ? h : null; }, function () { return null; });
    },
    // Without storage only the next visit loses the handle.
    put: function (key, h) { return store.run('readwrite', function (s) { return s.put(h, key); }).catch(function () {}); },
    forget: function (key) { return store.run('readwrite', function (s) { return s.delete(key); }).catch(function () {}); },
  };

  // Whether the page may use `handle` (asking the browser when it must,
  // which needs a click just before); false when it may not.
  async function allowed(handle, mode) {
    try {
      var opts = { mode: mode };
      if ((await handle.queryPermission(opts)) === 'granted') return true;
      return (await handle.requestPermission(opts)) === 'granted';
    } catch (e) {
      return false;
    }
  }
  // The bytes of the file; null when it is not there (moved or deleted).
  async function bytesOf(handle) {
    try {
      return new Uint8Array(await (await handle.getFile()).arrayBuffer());
    } catch (e) {
      if (e && e.name === 'NotFoundError') return null;
      throw e;
    }
  }
  // Writes the file whole. The browser writes a temporary file that takes
  // the file's place when closed, so nobody ever reads half of it.
  async function writeBytes(handle, bytes) {
    var w = await handle.createWritable();
    try {
      await w.write(bytes);
      await w.close();
    } catch (e) {
      w.abort().catch(function () {});
      throw e;
    }
  }
  async function same(a, b) {
    try { return !!(a && b && await a.isSameEntry(b)); } catch (e) { return false; }
  }

  return {
    Num: Num, JsonMistake: JsonMistake, parseJson: parseJson, readJson: readJson, quote: quote, dump: dump,
    utf8Bytes: utf8Bytes, sameBytes: sameBytes, el: el, download: download, ask: ask,
    canWrite: canWrite, store: store, allowed: allowed, bytesOf: bytesOf, writeBytes: writeBytes, same: same,
  };
})();
