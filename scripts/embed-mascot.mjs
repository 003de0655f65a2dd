#!/usr/bin/env node
// Fills the mascot pictures into the shipped help pages: every img that
// names its picture in data-picture gets that JPEG of
// resources/ソルネちゃん/web as a base64 data URI, so the pages stay one
// self-contained file. Run after changing a page's pictures:
//   node scripts/embed-mascot.mjs
// The browser test checks that the pages hold exactly these bytes.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const resources = path.join(root, 'resources');
export const PAGES = ['ようこそ.html', 'ソルネちゃんのQ&A.html'];
export const PICTURE_DIR = path.join(resources, 'ソルネちゃん', 'web');

// The page text with every data-picture img's src set from its picture.
export function embed(html) {
  return html.replace(/<img\b[^>]*>/g, (tag) => {
    const named = tag.match(/\bdata-picture="([^"]+)"/);
    if (!named) return tag;
    const data = fs.readFileSync(path.join(PICTURE_DIR, named[1])).toString('base64');
    return tag.replace(/\bsrc="[^"]*"/, `src="data:image/jpeg;base64,${data}"`);
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  for (const name of PAGES) {
    const file = path.join(resources, name);
    const before = fs.readFileSync(file, 'utf8');
    const after = embed(before);
    if (after !== before) fs.writeFileSync(file, after);
    console.log(`${name}: ${after === before ? 'unchanged' : 'pictures embedded'}`);
  }
}
