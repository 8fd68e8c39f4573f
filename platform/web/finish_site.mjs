// platform/web/finish_site.mjs -- the last step of the page's build, run by
// node after the link and the copy of the data files: writes the byte size
// of each file the page fetches into index.html (its loading bar's total),
// then a gzip and, where this node has it, a brotli copy beside every file
// that compresses well, for a server that sends them to browsers asking for
// them (scripts/web.sh's does). Each copy is rewritten only when older than
// its file.
// Usage: node finish_site.mjs SITE_DIR FILE...   (FILE: what the page fetches)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [siteDir, ...fetched] = process.argv.slice(2);
// Worth a copy only when it saves a tenth: the music is compressed already.
const kKeepRatio = 0.9;

const page = path.join(siteDir, 'index.html');
const sizes = Object.fromEntries(fetched.map((name) => [name, fs.statSync(path.join(siteDir, name)).size]));
const html = fs.readFileSync(page, 'utf8');
const marked = /\/\*sizes\*\/.*?\/\*end\*\//;
if (!marked.test(html)) {
  console.error(`finish_site.mjs: ${page} has no /*sizes*/…/*end*/ mark for the file sizes`);
  process.exit(1);
}
const sized = html.replace(marked, `/*sizes*/${JSON.stringify(sizes)}/*end*/`);
if (sized !== html) fs.writeFileSync(page, sized);

const encoders = [['.gz', (bytes) => zlib.gzipSync(bytes, {level: 9})]];
if (zlib.brotliCompressSync) {
  encoders.push(['.br', (bytes) => zlib.brotliCompressSync(bytes, {
    params: {[zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY},
  })]);
}

for (const name of fs.readdirSync(siteDir)) {
  const file = path.join(siteDir, name);
  if (/\.(gz|br)$/.test(name) || !fs.statSync(file).isFile()) continue;
  const modified = fs.statSync(file).mtimeMs;
  let bytes;
  for (const [suffix, encode] of encoders) {
    const copy = file + suffix;
    if (fs.existsSync(copy) && fs.statSync(copy).mtimeMs >= modified) continue;
    bytes ??= fs.readFileSync(file);
    const encoded = encode(bytes);
    if (encoded.length < bytes.length * kKeepRatio) {
      fs.writeFileSync(copy, encoded);
    } else {
      fs.rmSync(copy, {force: true});
    }
  }
}
