// The browser build's speed figures in headless Chromium (WebGL on the
// processor) at 1024 x 768: frames per second of the running demo and of the
// hand-written WebGL 2 page that draws the same lines and nothing else
// (lines_bench.html, served as bench/lines.html), and the page's own
// processor time per frame: its script (the WebAssembly included), and all
// the tasks of its main thread. Each page is measured as it is and again
// under DevTools' 4x processor throttling (Emulation.setCPUThrottlingRate),
// a slower machine such as a phone. It also lists what each page wrote to its
// console: a clean page writes nothing. Not a test: it prints.
// Usage: node bench.mjs BUILD_WEB_DIR [SECONDS]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [buildDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 10);
const kThrottleRates = [1, 4];
const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
const here = path.dirname(new URL(import.meta.url).pathname);
const kRoutes = {'/bench/lines.html': path.join(here, 'lines_bench.html')};

const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://x').pathname;
  const file = kRoutes[name] || path.join(buildDir, 'site', path.normalize(name === '/' ? 'index.html' : name));
  if (!(kRoutes[name] || file.startsWith(buildDir)) || !fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
    '--disable-background-networking', '--disable-component-update', '--no-first-run'],
});

// Frames counted by requestAnimationFrame, and main-thread task and script
// time, over `seconds` of a page that is already running.
async function measure(page) {
  const before = await page.metrics();
  const frames = await page.evaluate((ms) => new Promise((resolve) => {
    let count = 0;
    const start = performance.now();
    const tick = () => (performance.now() - start < ms ? (++count, requestAnimationFrame(tick)) : resolve(count));
    requestAnimationFrame(tick);
  }), seconds * 1000);
  const after = await page.metrics();
  const taskMs = (after.TaskDuration - before.TaskDuration) * 1000;
  const scriptMs = (after.ScriptDuration - before.ScriptDuration) * 1000;
  return {fps: frames / seconds, taskMsPerFrame: taskMs / frames, scriptMsPerFrame: scriptMs / frames};
}

const kPages = [
  {name: 'demo (site/index.html)', address: 'index.html', start: async (page) => {
    await page.waitForFunction(() => window.sandDemoState && sandDemoState() === 'ready');
    await page.keyboard.press('Space');
  }},
  // Full screen at a key, as the demo goes at its start.
  {name: 'hand-written WebGL 2 (bench/lines.html)', address: 'bench/lines.html', start: async (page) => {
    await page.keyboard.press('Space');
  }},
];

// Every console message of either page, whatever its level, once each.
const consoleLines = new Map(kPages.map((p) => [p.name, new Set()]));

async function run(which, rate) {
  const page = await browser.newPage();
  page.on('console', (message) => consoleLines.get(which.name).add(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => consoleLines.get(which.name).add(`page error: ${error.message}`));
  await page.setViewport({width: 1024, height: 768});
  await page.goto(origin + which.address);
  await which.start(page);
  if (rate > 1) {
    const session = await page.createCDPSession();
    await session.send('Emulation.setCPUThrottlingRate', {rate});
  }
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const figures = await measure(page);
  await page.close();
  return figures;
}

const results = [];
for (const rate of kThrottleRates) {
  const [demo, bare] = [await run(kPages[0], rate), await run(kPages[1], rate)];
  results.push({rate, demo, bare});
}
await browser.close();
server.close();

const line = (name, f) => `  ${name.padEnd(40)} ${f.fps.toFixed(1).padStart(6)} fps  ` +
  `${f.scriptMsPerFrame.toFixed(2).padStart(6)} ms script/frame  ` +
  `${f.taskMsPerFrame.toFixed(2).padStart(6)} ms main thread/frame`;
console.log(`Headless Chromium, 1024 x 768, ${seconds} s each:`);
for (const {rate, demo, bare} of results) {
  console.log(rate === 1 ? 'Processor as it is:' : `Processor throttled ${rate}x:`);
  console.log(line(kPages[0].name, demo));
  console.log(line(kPages[1].name, bare));
  console.log(`  demo / hand-written frame rate: ${(demo.fps / bare.fps).toFixed(2)}`);
}
for (const [name, lines] of consoleLines) {
  console.log(`Console of ${name}: ${lines.size ? '' : 'nothing'}`);
  for (const text of lines) console.log(`  ${text}`);
}
