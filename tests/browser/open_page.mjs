// Opening a page file in a browser context for the tests, with every console
// error, page error and request it makes recorded.
import { pathToFileURL } from 'node:url';

// `prepare(page)`, when given, runs before the page loads (for init scripts).
export async function openPage(context, file, width = 1280, prepare = null) {
  const page = await context.newPage();
  if (prepare) await prepare(page);
  const errors = [];
  const requests = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('request', (req) => requests.push(req.url()));
  await page.setViewportSize({ width, height: 900 });
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  return { page, errors, requests };
}
