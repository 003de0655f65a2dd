// CTest entry of the browser test: skips (exit 77) when Chromium or npm is
// missing; otherwise copies the test into a build folder, installs its one
// dependency from the lock file there and runs it with node's test runner.
//
// Environment: REPORT_HTML (the built command), BROWSER_WORK_DIR (the build
// copy), BROWSER_ARTIFACTS (screenshots), SORUNE_CHROMIUM (optional).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
const work = process.env.BROWSER_WORK_DIR || path.join(here, 'build-copy');

const candidates = [process.env.SORUNE_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'].filter(Boolean);
const chromium = candidates.find((p) => fs.existsSync(p));
if (!chromium) {
  console.log('browser test skipped: no Chromium found (install chromium or set SORUNE_CHROMIUM)');
  process.exit(SKIP);
}
const npm = process.platform === 'win32' ? 'npm.cmd' : 'npm';
if (spawnSync(npm, ['--version'], { stdio: 'ignore', shell: process.platform === 'win32' }).status !== 0) {
  console.log('browser test skipped: npm not found');
  process.exit(SKIP);
}

fs.mkdirSync(work, { recursive: true });
for (const name of ['package.json', 'package-lock.json', 'pages.test.mjs', 'fixtures']) {
  fs.cpSync(path.join(here, name), path.join(work, name), { recursive: true });
}
const install = spawnSync(npm, ['ci', '--no-audit', '--no-fund', '--prefer-offline'], {
  cwd: work,
  stdio: 'inherit',
  shell: process.platform === 'win32',
});
if (install.status !== 0) {
  console.error('npm ci failed');
  process.exit(1);
}
const run = spawnSync(process.execPath, ['--test', 'pages.test.mjs'], {
  cwd: work,
  stdio: 'inherit',
  env: { ...process.env, SORUNE_CHROMIUM: chromium },
});
process.exit(run.status ?? 1);
