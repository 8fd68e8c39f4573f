// The built site served on a free port of 127.0.0.1, plainly, for the
// browser tests. /missing-X/ serves it without the data files that `missing`
// names for X, as a host would where they were left out.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// Resolves to {origin: 'http://127.0.0.1:PORT/', close()}.
export async function serveSite(siteDir, missing = {}) {
  const server = http.createServer((request, response) => {
    const parts = new URL(request.url, 'http://x').pathname.split('/').filter(Boolean);
    const left = missing[parts[0]] ? missing[parts.shift()] : [];
    const name = parts.join('/') || 'index.html';
    const file = path.join(siteDir, path.normalize(name));
    if (left.includes(name) || !file.startsWith(siteDir) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {origin: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}
