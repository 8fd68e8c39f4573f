// Download sizes of the browser build's files: raw, gzip (level 9) and
// brotli (quality 11, as the build's compressed copies), then the code's
// total: index.js and index.wasm, what the page runs. Prints.
// Usage: node sizes.mjs SITE_DIR FILE...
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [siteDir, ...files] = process.argv.slice(2);
const kCode = ['index.js', 'index.wasm'];
const sizes = (bytes) => [bytes.length, zlib.gzipSync(bytes, {level: 9}).length,
  zlib.brotliCompressSync(bytes, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY}}).length];
const row = (name, [raw, gzip, brotli]) =>
  console.log(`${name.padEnd(24)} ${String(raw).padStart(10)} ${String(gzip).padStart(10)} ${String(brotli).padStart(10)}`);

console.log(`${'file'.padEnd(24)} ${'bytes'.padStart(10)} ${'gzip'.padStart(10)} ${'brotli'.padStart(10)}`);
const code = [0, 0, 0];
for (const name of files) {
  const figures = sizes(fs.readFileSync(path.join(siteDir, name)));
  row(name, figures);
  if (kCode.includes(name)) figures.forEach((value, i) => { code[i] += value; });
}
row(`code (${kCode.join(' + ')})`, code);
