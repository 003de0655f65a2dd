// A shown Chromium on a virtual X display, for the tests that go the whole
// way through the browser's real file windows and its real questions: the
// display (Xvfb), the windows on it as xdotool sees them, typing into the
// GTK file window and pressing its button, and answering the question the
// browser asks before a page may change a file.
//
// Everything waits for what it can see (a window that appears, takes the
// focus or goes; the screen's pixels, which the display keeps in a file),
// never for a fixed time, but for the browser's own guard before it takes
// an answer to its question (allowing, below).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const WIDTH = 1280;
const HEIGHT = 900;
// Longer than any double-click time the browser may go by (500 ms by default).
const QUESTION_GUARD_MS = 1000;

const onPath = (tool) => (process.env.PATH || '').split(path.delimiter).some((d) => fs.existsSync(path.join(d, tool)));
const missing = ['Xvfb', 'xdotool'].filter((t) => !onPath(t));
// The reason a display test is skipped here, or false.
export const displaySkip = missing.length ? `not found: ${missing.join(', ')} (scripts/install-deps.sh installs them)` : false;

const tick = () => new Promise((resolve) => setTimeout(resolve, 50));

// Polls `probe` until it gives something truthy, and gives that; fails
// with `what` after `seconds`.
async function until(probe, what, seconds = 15) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const got = probe();
    if (got) return got;
    if (Date.now() > end) assert.fail(`${what} (waited ${seconds} s)`);
    await tick();
  }
}

// The screen as the display keeps it (an XWD file it draws into): the
// colour at (x, y) as [r, g, b].
function screenReader(file) {
  const fd = fs.openSync(file, 'r');
  const head = Buffer.alloc(100);
  fs.readSync(fd, head, 0, 100, 0);
  const field = (i) => head.readUInt32BE(i * 4);
  const [headerSize, bitsPerPixel, bytesPerLine, colours] = [field(0), field(11), field(12), field(19)];
  assert.equal(bitsPerPixel, 32, 'the display keeps 32-bit pixels');
  const start = headerSize + colours * 12;
  const pixel = Buffer.alloc(4);
  const at = (x, y) => {
    fs.readSync(fd, pixel, 0, 4, start + y * bytesPerLine + x * 4);
    return [pixel[2], pixel[1], pixel[0]];
  };
  return { at, close: () => fs.closeSync(fd) };
}

// Xvfb on a display number it picks itself among the free ones (so that
// runs side by side cannot share one), and xdotool on it.
export async function startDisplay() {
  const fbdir = fs.mkdtempSync(path.join(os.tmpdir(), 'sorune-display-'));
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${WIDTH}x${HEIGHT}x24`, '-nolisten', 'tcp', '-fbdir', fbdir],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const stop = () => {
    server.kill();
    fs.rmSync(fbdir, { recursive: true, force: true });
  };
  const number = await new Promise((resolve, reject) => {
    let out = '';
    server.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.trim());
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before naming its display`)));
    setTimeout(() => reject(new Error('Xvfb named no display within 10 s')), 10000).unref();
  }).catch((e) => {
    stop();
    throw e;
  });
  const env = { ...process.env, DISPLAY: `:${number}` };
  delete env.WAYLAND_DISPLAY;
  const xdo = (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8' }).trim();
  xdo('getdisplaygeometry');
  const screen = screenReader(path.join(fbdir, 'Xvfb_screen0'));
  return {
    env,
    xdo,
    screen,
    stop: () => {
      screen.close();
      stop();
    },
    // The whole screen as a picture, for a test that failed; nothing where
    // ImageMagick is missing (the assertion says enough then).
    shot(file) {
      try {
        execFileSync('import', ['-window', 'root', file], { env });
      } catch {
        // no ImageMagick
      }
    },
  };
}

function visibleWindows(xdo) {
  try {
    return xdo('search', '--onlyvisible', '--name', '').split('\n');
  } catch {
    return [];
  }
}

const isVisible = (xdo, win) => visibleWindows(xdo).includes(win);

// Runs `open` (which makes the browser show a window) and gives the window
// that appears, once it has the keyboard.
async function windowFrom(x, open, what = 'the file window') {
  const before = visibleWindows(x.xdo);
  await open();
  const win = await until(() => visibleWindows(x.xdo).find((w) => !before.includes(w)), `${what} opened`);
  await until(() => x.xdo('getwindowfocus') === win, `${what} took the keyboard`);
  return win;
}

// Clicks the window's default button (open, save: the rightmost at its
// bottom) and waits until the window is gone. A list of names the window
// shows while a path is typed takes the first click and closes; in a save
// window `Return` closes it too (and saves nothing there), so the click is
// made again while the window stays.
async function pressDefault(x, win, { save = false } = {}) {
  const g = Object.fromEntries(x.xdo('getwindowgeometry', '--shell', win).split('\n').map((l) => l.split('=')));
  const [bx, by] = [String(Number(g.X) + Number(g.WIDTH) - 50), String(Number(g.Y) + Number(g.HEIGHT) - 24)];
  for (let attempt = 1; ; attempt++) {
    if (save) x.xdo('key', 'Return');
    x.xdo('mousemove', bx, by, 'click', '1');
    try {
      await until(() => !isVisible(x.xdo, win), 'the file window closed', attempt < 3 ? 5 : 15);
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

// Answers the open window that `open` shows with `file`: the path typed
// into it (slowly: xdotool types non-ASCII by remapping a key), then its
// open button.
export async function openInFileWindow(x, open, file, delay = 80) {
  const win = await windowFrom(x, open);
  x.xdo('type', '--delay', String(delay), file);
  await pressDefault(x, win);
}

// Answers the save window that `open` shows by saving under the name it
// suggests in `folder`: the folder typed before that name (ASCII only, so
// no key is remapped), then its save button.
export async function saveInFileWindow(x, open, folder) {
  assert.match(folder, /^[\x20-\x7e]+$/, 'a folder typed as plain keys');
  const win = await windowFrom(x, open, 'the save window');
  x.xdo('key', 'Home');
  x.xdo('type', '--delay', '30', `${folder.replace(/\/$/, '')}/`);
  await pressDefault(x, win, { save: true });
}

// Saves where the save window that `open` shows starts, under the name it
// suggests.
export async function saveAsSuggested(x, open) {
  const win = await windowFrom(x, open, 'the save window');
  await pressDefault(x, win, { save: true });
}

// Clicks `target` (a locator of the page) that makes the browser ask
// whether the page may use a file (「変更を保存しますか」, 「表示を許可しますか」,
// 「編集を許可しますか」) and answers with the question's second button, the
// one that allows. The question dims the page beneath it: most of the
// browser's window darkens, seen on a grid of points over the screen (the
// question is drawn inside the browser's window, not in a window of its
// own, and the page cannot see it).
export async function allowing(x, target) {
  await target.scrollIntoViewIfNeeded();
  const points = [];
  for (let i = 0; i < 8; i++) {
    for (let j = 0; j < 8; j++) points.push([Math.round((i + 0.5) * WIDTH / 8), Math.round((j + 0.5) * HEIGHT / 8)]);
  }
  const light = ([px, py]) => x.screen.at(px, py).reduce((a, b) => a + b, 0);
  const before = points.map(light);
  await target.click();
  await until(() => points.filter((p, i) => light(p) < before[i] - 30).length > points.length / 2, 'the browser asked');
  // A question of the page's own dims it as well.
  assert.equal(await target.page().locator('dialog[open]').count(), 0, 'the browser asked, not the page');
  x.xdo('key', 'Tab');
  // The browser takes no answer within its double-click time of showing the
  // question (a click meant for the page must not answer it): the one wait
  // with nothing to see, counted from the question seen on the screen.
  await new Promise((resolve) => setTimeout(resolve, QUESTION_GUARD_MS));
  x.xdo('key', 'Return');
}
