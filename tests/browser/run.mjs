// CTest entry of the browser test: skips (exit 77) when Chromium or the
// test's one npm package is missing; otherwise runs the test with node's
// test runner, every *.test.mjs of this folder. The package comes from the
// lock file through `npm ci` in this folder, which scripts/install-deps.sh
// runs, so the test itself needs no network.
//
// Environment: REPORT_HTML, SORUNE_EXE, SETTINGS_READBACK (built commands),
// RESOURCES (the shipped files' source folder), SCREENS (the bundle folder
// the build laid out, with the screens it built), BROWSER_ARTIFACTS
// (screenshots), SORUNE_CHROMIUM (optional).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const here = path.dirname(fileURLToPath(import.meta.url));

const candidates = [process.env.SORUNE_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'].filter(Boolean);
const chromium = candidates.find((p) => fs.existsSync(p));
if (!chromium) {
  console.log('browser test skipped: no Chromium found (install chromium or set SORUNE_CHROMIUM)');
  process.exit(SKIP);
}
if (!fs.existsSync(path.join(here, 'node_modules', 'playwright-core', 'package.json'))) {
  console.log(`browser test skipped: playwright-core is not installed; run scripts/install-deps.sh (or npm ci in ${here})`);
  process.exit(SKIP);
}

// Every *.test.mjs of this folder, so that a new page's test needs no entry here.
const tests = fs.readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort();
const run = spawnSync(process.execPath, ['--test', ...tests], {
  cwd: here,
  stdio: 'inherit',
  env: { ...process.env, SORUNE_CHROMIUM: chromium },
});
process.exit(run.status ?? 1);
