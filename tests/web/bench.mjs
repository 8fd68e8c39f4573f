// The browser build's speed figures in headless Chromium (WebGL on the
// processor) at 1024 x 768: frames per second of the running demo and of the
// bare page that draws the same lines the same way (bench/lines.html), and
// the page's own processor time per frame (script, layout and rendering on
// its main thread, from Chromium's task metrics). Not a test: it prints.
// Usage: node bench.mjs BUILD_WEB_DIR [SECONDS]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [buildDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 10);
const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://x').pathname.slice(1) || 'site/index.html';
  const file = path.join(buildDir, path.normalize(name));
  if (!file.startsWith(buildDir) || !fs.existsSync(file)) return response.writeHead(404).end();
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

// Frames counted by requestAnimationFrame, and main-thread task time, over
// `seconds` of a page that is already running.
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

async function open(address, start) {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(origin + address);
  await start(page);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  return page;
}

const demo = await open('site/index.html', async (page) => {
  await page.waitForFunction(() => window.sandDemoState && sandDemoState() === 'ready');
  await page.keyboard.press('Space');
});
const demoFigures = await measure(demo);
await demo.close();
const bare = await open('bench/lines.html', async () => {});
const bareFigures = await measure(bare);
await bare.close();
await browser.close();
server.close();

const line = (name, f) => `${name.padEnd(34)} ${f.fps.toFixed(1).padStart(6)} fps  ` +
  `${f.taskMsPerFrame.toFixed(2).padStart(6)} ms main thread/frame  ` +
  `${f.scriptMsPerFrame.toFixed(2).padStart(6)} ms script/frame`;
console.log(`Headless Chromium, 1024 x 768, ${seconds} s each:`);
console.log(line('demo (site/index.html)', demoFigures));
console.log(line('bare lines page (bench/lines.html)', bareFigures));
console.log(`demo / bare frame rate: ${(demoFigures.fps / bareFigures.fps).toFixed(2)}`);
