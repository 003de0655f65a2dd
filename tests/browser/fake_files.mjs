// The browser's file windows stood in for by the test, with real files on
// disk behind them: headless Chromium shows no file window and cannot be
// answered. The page under test gets file handles that read and write the
// named files through the test process, so what it writes is checked on
// disk byte for byte. `answers.save` and `answers.open` are the paths the
// next windows "choose" (none left: the window was closed); `windows` lists
// every window asked for, with its suggested name and where it started.
// While `failWrites` holds a text, every write fails with it as a disk
// would, and the file stays as it was.
import fs from 'node:fs';

export async function fakeFileWindows(page) {
  const state = { answers: { save: [], open: [] }, windows: [], failWrites: null };
  await page.exposeFunction('testDiskRead', (file) => (fs.existsSync(file) ? fs.readFileSync(file).toString('base64') : null));
  await page.exposeFunction('testDiskWrite', (file, b64) => {
    if (state.failWrites) throw new Error(state.failWrites);
    fs.writeFileSync(file, Buffer.from(b64, 'base64'));
  });
  await page.exposeFunction('testNextAnswer', (kind, opts) => {
    state.windows.push({ kind, ...opts });
    return state.answers[kind].shift() ?? null;
  });
  await page.addInitScript(() => {
    const b64 = (bytes) => { let s = ''; for (const x of bytes) s += String.fromCharCode(x); return btoa(s); };
    const handle = (file) => ({
      kind: 'file',
      name: file.split('/').pop(),
      testPath: file,
      async getFile() {
        const data = await window.testDiskRead(file);
        if (data === null) throw new DOMException('not there', 'NotFoundError');
        return new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], file.split('/').pop());
      },
      async createWritable() {
        const parts = [];
        return {
          async write(d) { parts.push(d instanceof Blob ? new Uint8Array(await d.arrayBuffer()) : typeof d === 'string' ? new TextEncoder().encode(d) : new Uint8Array(d)); },
          async close() { await window.testDiskWrite(file, b64(parts.flatMap((p) => [...p]))); },
          async abort() {},
        };
      },
      async queryPermission() { return 'granted'; },
      async requestPermission() { return 'granted'; },
      async isSameEntry(other) { return !!other && other.testPath === file; },
    });
    const picker = (kind) => async (opts = {}) => {
      const start = opts.startIn && typeof opts.startIn === 'object' ? opts.startIn.name : opts.startIn ?? null;
      const file = await window.testNextAnswer(kind, { suggestedName: opts.suggestedName ?? null, startIn: start });
      if (!file) throw new DOMException('closed', 'AbortError');
      return kind === 'open' ? [handle(file)] : handle(file);
    };
    window.showSaveFilePicker = picker('save');
    window.showOpenFilePicker = picker('open');
  });
  return state;
}

// The question the page asks (its dialog): its text, once it is open.
export async function question(page) {
  await page.locator('dialog.ask[open]').waitFor();
  return page.locator('dialog.ask[open] #ask-text').textContent();
}

// Answers the open question with the button whose words are `answer`, and
// waits until that question is gone (the next may follow at once).
export async function answer(page, words) {
  const asked = await page.locator('dialog.ask[open]').elementHandle();
  await page.locator('dialog.ask[open]').getByRole('button', { name: words, exact: true }).click();
  await page.waitForFunction((d) => !d.isConnected, asked);
}
