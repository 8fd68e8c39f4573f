// The browser build in Debian's Chromium, headless with WebGL on the
// processor: the start screen, the music and the moving sand after a key,
// Escape back to the start screen and a fresh start, the 4:3 canvas at any
// window size, frame previews against sandcapture's pictures, and pages whose
// data files are missing.
// Usage: node page_test.mjs SITE_DIR SANDCAPTURE DATA_DIR
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {PNG} from 'pngjs';
import puppeteer from 'puppeteer-core';

const [siteDir, sandcapture, dataDir] = process.argv.slice(2);
const kWidth = 1024;
const kHeight = 768;

// A frame preview and sandcapture's picture of it differ only where wide
// smoothed lines meet pixel edges a little differently. Measured here:
// mean at most 0.3 per channel, at most 0.6 % of pixels off by more than 48.
const kMeanLimit = 1.0;
const kFarOffLimit = 0.015;
const kFarOff = 48;
const kCaptureFps = 2;
const kPreviewFrames = [
  {frame: 0, what: 'the start'},
  {frame: 3, what: 'mid-fall'},
  {frame: 80, what: 'a settled pile with credits'},
];

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
// /missing-X/ serves the site without the data files named by X.
const kMissing = {
  'missing-sand': ['05sand06.bmp'],
  'missing-font-music': ['05font06.bmp', '05font06.ini', '05reer06.ogg'],
};

let server;
let origin;
let browser;
let work;

function serve(request, response) {
  const parts = new URL(request.url, 'http://x').pathname.split('/').filter(Boolean);
  const missing = kMissing[parts[0]] ? kMissing[parts.shift()] : [];
  const name = parts.join('/') || 'index.html';
  const file = path.join(siteDir, path.normalize(name));
  if (missing.includes(name) || !file.startsWith(siteDir) || !fs.existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(response);
}

async function openPage(address, width = kWidth, height = kHeight) {
  const page = await browser.newPage();
  await page.setViewport({width, height});
  page.problems = [];
  page.warnings = [];  // the demo's own lines on standard error go to the console as warnings
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(message.text());
    if (message.type() === 'warn') page.warnings.push(message.text());
  });
  page.on('pageerror', (error) => page.problems.push(error.message));
  page.on('response', (response) => {
    if (!response.ok()) page.problems.push(`${response.status()} ${response.url()}`);
  });
  await page.goto(origin + address);
  return page;
}

function waitForState(page, state) {
  return page.waitForFunction((s) => window.sandDemoState && sandDemoState() === s, {timeout: 30000}, state);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const musicMs = (page) => page.evaluate(() => Module._demoMusicMs());
const visible = (page, selector) => page.$eval(selector, (element) => !element.hidden);
const fullScreen = (page) => page.evaluate(() => document.fullscreenElement !== null);

async function screenshot(page) {
  return PNG.sync.read(await page.screenshot());
}

// Mean absolute difference per channel, and the share of pixels with some
// channel off by more than kFarOff, over the rectangle [x0, x1) x [y0, y1).
function difference(a, b, x0 = 0, y0 = 0, x1 = a.width, y1 = a.height) {
  let sum = 0;
  let farOff = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * a.width + x) * 4;
      let worst = 0;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(a.data[i + c] - b.data[i + c]);
        sum += d;
        worst = Math.max(worst, d);
      }
      farOff += worst > kFarOff;
    }
  }
  const pixels = (x1 - x0) * (y1 - y0);
  return {mean: sum / pixels / 3, farOff: farOff / pixels};
}

before(async () => {
  server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
      '--disable-background-networking', '--disable-component-update', '--no-first-run',
      '--disable-gpu-vsync'],
  });
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sand-web-'));
});

after(async () => {
  await browser?.close();
  server?.close();
  if (work) fs.rmSync(work, {recursive: true, force: true});
});

test('a key starts music and sand full screen; Escape returns to the start screen; a click starts over', async () => {
  const page = await openPage('');
  await waitForState(page, 'ready');
  assert.ok(await visible(page, '#start'), 'the start screen shows');
  assert.deepEqual(await page.$eval('#canvas', (c) => c.getBoundingClientRect().toJSON()),
    {x: 0, y: 0, left: 0, top: 0, width: kWidth, height: kHeight, right: kWidth, bottom: kHeight});
  assert.equal(await musicMs(page), 0, 'no music before the start');

  await page.keyboard.press('Space');
  await waitForState(page, 'running');
  assert.ok(!(await visible(page, '#start')));
  assert.ok(await fullScreen(page), 'the start asks for full screen, which this browser allows');
  // The position comes from the buffers the audio callback renders and the
  // browser schedules: both must keep moving on, through a running context.
  const samples = [];
  for (let k = 0; k < 4; ++k) {
    samples.push(await page.evaluate(() => ({
      musicMs: Module._demoMusicMs(),
      scheduledS: SDL.audio.nextPlayTime,
      context: SDL.audioContext.state,
    })));
    await pause(700);
  }
  for (let k = 1; k < samples.length; ++k) {
    const [before, now] = [samples[k - 1], samples[k]];
    assert.equal(now.context, 'running');
    assert.ok(now.musicMs > before.musicMs + 200, `music moves on: ${JSON.stringify(samples)}`);
    assert.ok(now.scheduledS > before.scheduledS + 0.2, `buffers keep coming: ${JSON.stringify(samples)}`);
  }

  const first = await screenshot(page);
  await pause(1000);
  const second = await screenshot(page);
  const box = difference(first, second, 256, 128, 768, 640);
  assert.ok(box.farOff > 0.01, `the box moves: ${(100 * box.farOff).toFixed(2)} % of its pixels changed`);

  await page.keyboard.press('Escape');
  await waitForState(page, 'ready');
  assert.ok(await visible(page, '#start'), 'Escape brings the start screen back');
  assert.ok(!(await fullScreen(page)), 'Escape leaves full screen');
  assert.equal(await musicMs(page), 0, 'Escape stops the music');

  await page.click('#start');
  await waitForState(page, 'running');
  await pause(500);
  const restarted = await musicMs(page);
  assert.ok(restarted < 1500, `the music starts over from 0: ${restarted} ms`);

  // Leaving full screen some other way (the browser's own Escape) stops it too.
  await page.evaluate(() => document.exitFullscreen());
  await waitForState(page, 'ready');
  assert.equal(await musicMs(page), 0);
  assert.deepEqual(page.problems, [], 'no console errors');
  await page.close();
});

test('the canvas keeps the 4:3 picture centred with bars, with no scrollbars', async () => {
  for (const [width, height] of [[1200, 700], [800, 900]]) {
    const page = await openPage('', width, height);
    await waitForState(page, 'ready');
    const layout = await page.evaluate(() => ({
      canvas: document.getElementById('canvas').getBoundingClientRect().toJSON(),
      scrollWidth: document.documentElement.scrollWidth,
      scrollHeight: document.documentElement.scrollHeight,
    }));
    const {canvas} = layout;
    assert.ok(Math.abs(canvas.width / canvas.height - 4 / 3) < 0.005, JSON.stringify(canvas));
    assert.ok(canvas.width === width || canvas.height === height, 'fills one direction');
    assert.ok(Math.abs(canvas.left - (width - canvas.right)) <= 1, 'centred across');
    assert.ok(Math.abs(canvas.top - (height - canvas.bottom)) <= 1, 'centred down');
    assert.ok(layout.scrollWidth <= width && layout.scrollHeight <= height, 'no scrollbars');
    await page.close();
  }
});

test('a frame preview shows the picture sandcapture makes of that frame', async (t) => {
  const last = Math.max(...kPreviewFrames.map((p) => p.frame));
  const frames = path.join(work, 'frames');
  const seconds = Math.ceil((last + 1) / kCaptureFps);
  execFileSync(sandcapture, ['--data', dataDir, '--fps', String(kCaptureFps), '--seconds',
    String(seconds), '--frames', frames], {stdio: ['ignore', 'ignore', 'inherit']});
  for (const {frame, what} of kPreviewFrames) {
    const page = await openPage(`?frame=${frame}&fps=${kCaptureFps}`);
    await waitForState(page, 'preview');
    await pause(300);
    const shown = await screenshot(page);
    const name = `frame${String(frame).padStart(5, '0')}.png`;
    const captured = PNG.sync.read(fs.readFileSync(path.join(frames, name)));
    const d = difference(shown, captured);
    t.diagnostic(`frame ${frame} (${what}): mean ${d.mean.toFixed(3)} per channel, ` +
      `${(100 * d.farOff).toFixed(3)} % of pixels off by more than ${kFarOff}`);
    assert.ok(d.mean < kMeanLimit && d.farOff < kFarOffLimit, `frame ${frame} (${what}) differs too much`);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
});

test('a missing sand picture shows its message on the page', async () => {
  const page = await openPage('missing-sand/');
  await waitForState(page, 'failed');
  const message = await page.$eval('#message', (element) => element.innerText);
  assert.ok(await visible(page, '#message'));
  assert.match(message, /Sand picture "05sand06\.bmp" cannot be opened/);
  assert.match(message, /the folder that holds index\.html/);
  await page.close();
});

test('missing font and music files: the demo runs silent and still, as on the desktop', async () => {
  const page = await openPage('missing-font-music/');
  await waitForState(page, 'ready');
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
  await pause(1000);
  assert.equal(await musicMs(page), 0, 'an empty stream stays at 0');
  // Only the browser's own notes of the three files it could not fetch.
  const others = page.problems.filter((p) => !/^Failed to load resource: .* 404/.test(p));
  assert.deepEqual(others.map((p) => p.replace(/ http:.*\//, ' ')).sort(),
    ['404 05font06.bmp', '404 05font06.ini', '404 05reer06.ogg']);
  // And the demo's word for each, as on the desktop, among the GL emulation's notes.
  const ours = page.warnings.filter((w) => / cannot be opened: /.test(w));
  assert.deepEqual(ours.map((w) => w.replace(/ cannot be opened: .*/, '')), [
    'Music "05reer06.ogg"', 'Font metrics "05font06.ini"', 'Font picture "05font06.bmp"']);
  await page.close();
});
