// The browser build in Debian's Chromium or Firefox ESR, headless with WebGL
// on the processor and the browser's default autoplay policy: the start
// screen, the sound unlocked by the first click, the moving sand and the
// position it is drawn from, Escape back to the start screen and a fresh
// start, a hidden tab pausing music and sand together, the music whole
// through a busy page and carried on over a context the browser stops by
// itself or never starts (heard through a tap on the page's sound,
// tests/web/audio_tap.js), the output latency read seldom and eased in, the
// 4:3 canvas at any window size, at a new pixel ratio and on a phone, a
// browser or a canvas without WebGL, frame previews against sandcapture's
// pictures (on a sharp screen too) and scripts/web-screenshot.sh's against
// the committed one, pages whose data files are missing, and the compressed
// files scripts/web.sh's server sends.
// Usage: node page_test.mjs BROWSER SITE_DIR SANDCAPTURE DATA_DIR
//   BROWSER: chromium or firefox (tests/web/browsers.mjs)
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {after, afterEach, before, test} from 'node:test';
import {PNG} from 'pngjs';

import {launch, versionOf} from './browsers.mjs';
import {serveSite} from './site_server.mjs';

const [browserName, siteDir, sandcapture, dataDir] = process.argv.slice(2);
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const kTap = fs.readFileSync(path.join(root, 'tests/web/audio_tap.js'), 'utf8');
const kStallLine =
  'The audio device stopped playing; the music\'s position carries on in real time until it plays again';
const kWidth = 1024;
const kHeight = 768;

// A frame preview and sandcapture's picture of it differ only where wide
// smoothed lines meet pixel edges a little differently. Measured here:
// mean at most 0.3 per channel, at most 0.6 % of pixels off by more than 48.
const kMeanLimit = 1.0;
const kFarOffLimit = 0.015;
const kFarOff = 48;
// On a sharp screen each grain's edges fall on finer pixels than the scaled-up
// picture's, so more pixels differ. Measured here at ratio 2: mean 1.8,
// 1.5 %; with lines left at their 1x width (half as wide as they should be)
// 4.5 and 4.6 %.
const kSharpMeanLimit = 2.5;
const kSharpFarOffLimit = 0.025;
const kCaptureFps = 2;
// On a sharp screen (ratio 2) the preview draws twice the pixels each way,
// compared with sandcapture's picture scaled up.
const kPreviewFrames = [
  {frame: 0, what: 'the start', ratio: 1},
  {frame: 3, what: 'mid-fall', ratio: 1},
  {frame: 80, what: 'a settled pile with credits', ratio: 1},
  {frame: 80, what: 'a settled pile with credits, on a sharp screen', ratio: 2},
];

// /missing-X/ serves the site without the data files named by X.
const kMissing = {
  'missing-sand': ['05sand06.bmp'],
  'missing-font-music': ['05font06.bmp', '05font06.ini', '05reer06.ogg'],
  'missing-font-picture': ['05font06.bmp'],
};

let site;
let origin;
let browser;
let work;

async function openPage(address, viewport = {}, {tap = false, script = null, on = browser} = {}) {
  const page = await on.newPage();
  if (tap) await page.evaluateOnNewDocument(kTap);
  if (script) await page.evaluateOnNewDocument(script);
  await page.setViewport({width: kWidth, height: kHeight, ...viewport});
  page.problems = [];
  page.warnings = [];  // the demo's own lines on standard error go to the console as warnings
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(message.text());
    // Less the notes of Chromium's own GL driver on its software renderer.
    if (message.type() === 'warn' && !/GL Driver Message/.test(message.text())) page.warnings.push(message.text());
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
const drawnMusicMs = (page) => page.evaluate(() => sandDemoMusicMs());
const audioState = (page) => page.evaluate(() => sandAudioState());
// The music position and the context time of the sound heard, at one
// moment: the browser's own account of what its output plays when.
// Firefox may wait for good on the lock its answer takes: there the heard
// time is the context's time less its base latency, as the page takes it.
const heardNow = (page) => page.evaluate((askOutput) => {
  const context = Module.sandAudio.context;
  const atMs = performance.now();
  const output = askOutput ? context.getOutputTimestamp()
                           : {contextTime: context.currentTime - context.baseLatency, performanceTime: atMs};
  return {musicMs: Module._demoMusicMs(), atMs, context: context.state,
    heardS: output.contextTime + (atMs - output.performanceTime) / 1000};
}, browserName !== 'firefox');
const canvasRect = (page) => page.$eval('#canvas', (c) => c.getBoundingClientRect().toJSON());
const visible = (page, selector) => page.$eval(selector, (element) => !element.hidden);
const fullScreen = (page) => page.evaluate(() => document.fullscreenElement !== null);

// The demo started on a page whose sound is tapped, with the music decoded
// beside it to compare with, once it has played a while.
async function startTapped() {
  const page = await openPage('', {}, {tap: true});
  await waitForState(page, 'ready');
  await page.click('#start');
  await waitForState(page, 'running');
  await page.evaluate(() => tapTrack(Module.sandAudio.context, '05reer06.ogg'));
  await pause(1000);
  return page;
}

// Where the sound the tap heard at context time `heardS` lies in the track
// against `musicMs`, in ms (positive: later in the track), by the best
// normalised cross-correlation of 2048 frames of it within 100 ms either
// way; and that correlation (1 for the very same sound).
async function heardLag(page, heardS, musicMs) {
  const kFrames = 2048;
  const kSpanMs = 100;
  const {heard, track, trackFromMs, rate} = await page.evaluate((...args) => tapWindows(Module.sandAudio.context, ...args),
    heardS, kFrames, musicMs - kSpanMs, 2 * kSpanMs);
  const energy = heard.reduce((sum, sample) => sum + sample * sample, 0);
  let best = {lagMs: NaN, score: -1};
  for (let from = 0; heard.length === kFrames && from + kFrames <= track.length; ++from) {
    let dot = 0;
    let trackEnergy = 0;
    for (let i = 0; i < kFrames; ++i) {
      dot += heard[i] * track[from + i];
      trackEnergy += track[from + i] * track[from + i];
    }
    const score = dot / Math.sqrt(energy * trackEnergy || 1);
    if (score > best.score) best = {lagMs: trackFromMs + (from / rate) * 1000 - musicMs, score};
  }
  return best;
}

// What the tap heard at one moment is the music at the position the demo
// was told then, to within the position's millisecond.
async function assertHeardAtPosition(page, when) {
  const at = await heardNow(page);
  await pause(300);  // for the tap to hand over what played then
  const lag = await heardLag(page, at.heardS, at.musicMs);
  assert.ok(lag.score > 0.9 && Math.abs(lag.lagMs) <= 3,
    `${when}, the music heard is at the position: ${JSON.stringify({at, lag})}`);
}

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

// The picture scaled up `ratio` times each way, each pixel repeated.
function scaledUp(picture, ratio) {
  const scaled = new PNG({width: picture.width * ratio, height: picture.height * ratio});
  for (let y = 0; y < scaled.height; ++y) {
    for (let x = 0; x < scaled.width; ++x) {
      const from = (Math.floor(y / ratio) * picture.width + Math.floor(x / ratio)) * 4;
      picture.data.copy(scaled.data, (y * scaled.width + x) * 4, from, from + 4);
    }
  }
  return scaled;
}

// The 4:3 picture wholly inside the viewport, centred, filling one direction.
function assertFitted(rect, width, height) {
  const where = `${JSON.stringify(rect)} in ${width} x ${height}`;
  assert.ok(Math.abs(rect.width / rect.height - 4 / 3) < 0.005, `4:3: ${where}`);
  assert.ok(Math.abs(rect.width - width) <= 1 || Math.abs(rect.height - height) <= 1, `fills one direction: ${where}`);
  assert.ok(rect.left >= 0 && rect.top >= 0 && rect.right <= width && rect.bottom <= height, `inside: ${where}`);
  assert.ok(Math.abs(rect.left - (width - rect.right)) <= 1, `centred across: ${where}`);
  assert.ok(Math.abs(rect.top - (height - rect.bottom)) <= 1, `centred down: ${where}`);
}

// A call on a page that does not answer fails its test within a minute.
const kProtocolTimeoutMs = 60000;
const kSettleMs = 15000;

before(async () => {
  site = await serveSite(siteDir, kMissing);
  origin = site.origin;
  browser = await launch(browserName, {protocolTimeout: kProtocolTimeoutMs});
  console.log(`# ${await versionOf(browser, browserName)}`);
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sand-web-'));
});

// Each test starts with no page of another's left running (one that failed
// leaves its page behind, perhaps in full screen), and with a browser that
// answers: a page whose thread hangs can take its browser with it, which
// then makes way for a new one.
afterEach(async () => {
  const settle = async () => {
    for (const page of await browser.pages()) {
      if (page.url() !== 'about:blank') await page.close();
    }
    await (await browser.newPage()).close();
    return true;
  };
  const settled = await Promise.race([settle().catch(() => false), pause(kSettleMs).then(() => false)]);
  if (!settled) {
    console.log(`# ${browserName} did not answer after that test: a new one for the next`);
    browser.process()?.kill('SIGKILL');
    browser = await launch(browserName, {protocolTimeout: kProtocolTimeoutMs});
  }
});

after(async () => {
  await browser?.close();
  site?.close();
  if (work) fs.rmSync(work, {recursive: true, force: true});
});

test('a click starts sound and sand full screen; Escape returns to the start screen; a key starts over', async () => {
  const page = await openPage('');
  await waitForState(page, 'ready');
  assert.ok(await visible(page, '#start'), 'the start screen shows');
  assert.match(await page.$eval('#status', (e) => e.textContent), /^ready: click to start$/);
  assert.deepEqual(await canvasRect(page),
    {x: 0, y: 0, left: 0, top: 0, width: kWidth, height: kHeight, right: kWidth, bottom: kHeight});
  assert.equal(await musicMs(page), 0, 'no music before the start');
  assert.equal(await drawnMusicMs(page), 0, 'none drawn before the start');
  assert.notEqual(await audioState(page), 'running', 'no sound before the viewer asks for it');

  await page.click('#start');
  await waitForState(page, 'running');
  assert.deepEqual(page.warnings, [], 'no warnings on a normal load, the toolchain\'s included');
  assert.ok(!(await visible(page, '#start')));
  assert.ok(await fullScreen(page), 'the start asks for full screen, which this browser allows');
  // The position comes from the buffers scheduled on the audio context and
  // its clock: both must keep moving on, through a running context (which
  // some browsers take a second or two to start), and the frames draw from
  // it, a frame or so behind.
  await page.waitForFunction(() => sandAudioState() === 'running', {timeout: 5000});
  const samples = [];
  for (let k = 0; k < 4; ++k) {
    samples.push(await page.evaluate(() => ({
      drawnMs: sandDemoMusicMs(),
      musicMs: Module._demoMusicMs(),
      scheduledS: Module.sandAudio.nextTime,
      context: sandAudioState(),
    })));
    await pause(700);
  }
  for (let k = 1; k < samples.length; ++k) {
    const [before, now] = [samples[k - 1], samples[k]];
    assert.equal(now.context, 'running');
    assert.ok(now.musicMs > before.musicMs + 200, `music moves on: ${JSON.stringify(samples)}`);
    assert.ok(now.drawnMs > before.drawnMs + 200, `the frames draw it: ${JSON.stringify(samples)}`);
    assert.ok(now.drawnMs <= now.musicMs && now.musicMs - now.drawnMs < 500,
      `a frame or so behind: ${JSON.stringify(samples)}`);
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
  assert.equal(await drawnMusicMs(page), 0, 'and the start screen draws none');

  await page.keyboard.press(' ');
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

test('a hidden tab pauses music and sand together, and both go on from there', async () => {
  const page = await openPage('');
  await waitForState(page, 'ready');
  await page.click('#start');
  await waitForState(page, 'running');
  await pause(2000);

  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, {timeout: 5000});
  await pause(300);  // for the suspension to take hold
  const sample = () => page.evaluate(() => ({
    musicMs: Module._demoMusicMs(), contextS: Module.sandAudio.context.currentTime, context: sandAudioState()}));
  const atHiding = await sample();
  await pause(3000);
  const beforeReturn = await sample();
  assert.equal(beforeReturn.context, 'suspended', 'no sound while hidden');
  assert.ok(beforeReturn.contextS - atHiding.contextS < 0.05 && beforeReturn.musicMs - atHiding.musicMs < 50,
    `no audio advances while hidden: ${JSON.stringify({atHiding, beforeReturn})}`);

  await page.evaluate(() => Module._demoLargestStepMs());  // from here on
  await page.bringToFront();
  await other.close();
  await page.waitForFunction(() => !document.hidden && sandAudioState() === 'running', {timeout: 5000});
  // Less what has played since the context resumed, by its own clock; what
  // its buffers held as it was suspended still played out then, up to its
  // latency.
  const atReturn = await sample();
  const latencyMs = 1000 * await page.evaluate(() => Module.sandAudio.latency);
  const resumedAtMs = atReturn.musicMs - 1000 * (atReturn.contextS - beforeReturn.contextS);
  assert.ok(Math.abs(resumedAtMs - atHiding.musicMs) < 100 + latencyMs,
    `the music goes on from where it was: ${JSON.stringify({atHiding, atReturn, latencyMs})}`);
  await pause(1500);
  assert.equal(await page.evaluate(() => sandDemoState()), 'running', 'still running, not on the start screen');
  const later = await musicMs(page);
  assert.ok(later > atReturn.musicMs + 1000, `the music plays on: ${atReturn.musicMs} ms, then ${later} ms`);
  const largestStep = await page.evaluate(() => Module._demoLargestStepMs());
  // A catch-up would run the 3 s hidden in one frame; the first frames after
  // the tab shows again may take 100 ms or so on the software renderer, and
  // the first after the context resumes takes in what played out as it was
  // suspended.
  assert.ok(largestStep <= 250 + latencyMs, `no catch-up burst: one frame ran ${largestStep} ms of the simulation`);
  assert.deepEqual(page.warnings, [], 'our own pause is no stalled device');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a long task on the page leaves no gap in the music, heard where the position says', async () => {
  const page = await startTapped();
  const from = (await heardNow(page)).heardS;
  await page.evaluate(() => {
    const end = performance.now() + 400;
    while (performance.now() < end);
  });
  await pause(1000);
  const played = await page.evaluate((s) => tapGaps(Module.sandAudio.context, s), from);
  assert.ok(played.seconds > 1, `the tap heard it all: ${played.seconds} s`);
  assert.deepEqual(played.gaps, [], 'no silence, as [start, length] in seconds');
  await assertHeardAtPosition(page, 'after the long task');
  assert.deepEqual(page.warnings, [], 'no stalled-device line');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a context the browser stops by itself: the position carries on in real time with the line, then follows the context again', async () => {
  const page = await startTapped();
  await page.evaluate(() => Module.sandAudio.context.suspend());
  await page.waitForFunction((line) => {
    const notes = document.getElementById('notes');
    return !notes.hidden && notes.innerText.includes(line);
  }, {timeout: 8000}, kStallLine);
  const carried = [await heardNow(page)];
  await pause(1000);
  carried.push(await heardNow(page));
  const [first, last] = carried;
  assert.equal(last.context, 'suspended');
  assert.ok(Math.abs(last.musicMs - first.musicMs - (last.atMs - first.atMs)) < 100,
    `the position goes on in real time while stopped: ${JSON.stringify(carried)}`);

  await page.evaluate(() => Module.sandAudio.context.resume());
  await page.waitForFunction(() => sandAudioState() === 'running', {timeout: 5000});
  // The context's clock may run ahead of real time for a moment as it
  // starts again, and the position with it; but it never falls back.
  const resumed = await heardNow(page);
  assert.ok(resumed.musicMs - last.musicMs > resumed.atMs - last.atMs - 100,
    `it goes on from where real time took it: ${JSON.stringify({last, resumed})}`);
  // The music rendered from there is heard a latency later.
  await pause(1000 * await page.evaluate(() => Module.sandAudio.latency));
  await assertHeardAtPosition(page, 'once the context runs again');

  // Stopped for less than a stalled device takes, the position stands with
  // the context, and the music goes on from there.
  const held = await page.evaluate(async () => {
    const context = Module.sandAudio.context;
    await context.suspend();
    const before = Module._demoMusicMs();
    await new Promise((resolve) => setTimeout(resolve, 100));
    const after = Module._demoMusicMs();
    await context.resume();
    return {before, after};
  });
  assert.ok(held.after - held.before <= 5, `the position stands while stopped: ${JSON.stringify(held)}`);
  await pause(500);  // past the stop in what the tap heard
  await assertHeardAtPosition(page, 'after a short stop');
  assert.deepEqual(page.warnings, [kStallLine], 'the one line, as on the desktop');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// What a browser without a sound device does: the context is made, but it
// stays suspended and a resume never settles.
const kContextNeverStarts = `(() => {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(options) {
      super(options);
      super.suspend();
    }
    get state() { return 'suspended'; }
    resume() { return new Promise(() => {}); }
  };
})();`;

test('a context that never starts: the position goes on in real time with the line', async () => {
  const page = await openPage('', {}, {script: kContextNeverStarts});
  await waitForState(page, 'ready');
  await page.click('#start');
  const clickedMs = await page.evaluate(() => performance.now());
  await waitForState(page, 'running');
  await page.waitForFunction((line) => document.getElementById('notes').innerText.includes(line),
    {timeout: 8000}, kStallLine);
  const lineMs = await page.evaluate(() => performance.now());
  const first = await heardNow(page);
  await pause(1000);
  const last = await heardNow(page);
  assert.ok(lineMs - clickedMs < 5000, `the line within a few seconds of the click: ${lineMs - clickedMs} ms`);
  assert.ok(Math.abs(last.musicMs - first.musicMs - (last.atMs - first.atMs)) < 100,
    `the position goes on in real time: ${JSON.stringify([first, last])}`);
  assert.deepEqual(page.warnings, [kStallLine]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

// Counts the page's reads of the output's latency and timing, which it
// answers as the browser would with `window.addedLatency` (s) more latency.
const kLatencyWatch = `(() => {
  window.outputReads = 0;
  window.addedLatency = 0;
  const prototype = AudioContext.prototype;
  const realLatency = Object.getOwnPropertyDescriptor(prototype, 'outputLatency').get;
  const realTiming = prototype.getOutputTimestamp;
  Object.defineProperty(prototype, 'outputLatency', {
    configurable: true,
    get() {
      ++window.outputReads;
      return realLatency.call(this) + window.addedLatency;
    },
  });
  prototype.getOutputTimestamp = function() {
    ++window.outputReads;
    const timing = realTiming.call(this);
    return {contextTime: timing.contextTime - window.addedLatency, performanceTime: timing.performanceTime};
  };
})();`;

test('the output\'s latency and timing are read about once a second, and a new latency eases in', async () => {
  const page = await openPage('', {}, {script: kLatencyWatch});
  await waitForState(page, 'ready');
  await page.click('#start');
  await waitForState(page, 'running');
  await page.waitForFunction(() => Module._demoMusicMs() > 1000, {timeout: 10000});
  const readsBefore = await page.evaluate(() => window.outputReads);
  const samples = [];
  for (let k = 0; k < 60; ++k) {
    // A latency that grows by 280 ms would take the position back that much at once.
    if (k === 20) await page.evaluate(() => { window.addedLatency = 0.28; });
    samples.push(await page.evaluate(() => ({musicMs: Module._demoMusicMs(), atMs: performance.now()})));
    await pause(50);
  }
  const reads = await page.evaluate(() => window.outputReads) - readsBefore;
  const seconds = (samples.at(-1).atMs - samples[0].atMs) / 1000;
  assert.ok(reads <= 2 * (seconds + 2), `${reads} reads in ${seconds.toFixed(1)} s`);
  // Eased in, the position falls behind real time by 5 % for a while; taken
  // at once, it would stand for 280 ms. A busy machine may hold it a little.
  for (let i = 0; i < samples.length; ++i) {
    for (let j = i + 1; j < samples.length && samples[j].atMs - samples[i].atMs <= 600; ++j) {
      const behindMs = samples[j].atMs - samples[i].atMs - (samples[j].musicMs - samples[i].musicMs);
      assert.ok(behindMs > -40 && behindMs < 100, `smooth: ${JSON.stringify([samples[i], samples[j]])}`);
    }
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the canvas keeps the 4:3 picture centred with bars, with no scrollbars', async () => {
  for (const [width, height] of [[1200, 700], [800, 900]]) {
    const page = await openPage('', {width, height});
    await waitForState(page, 'ready');
    assertFitted(await canvasRect(page), width, height);
    const scroll = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
    assert.ok(scroll[0] <= width && scroll[1] <= height, `no scrollbars: ${scroll}`);
    await page.close();
  }
});

test('a change of the device pixel ratio alone sizes the canvas and its picture anew', async () => {
  const page = await openPage('', {deviceScaleFactor: 2});
  await waitForState(page, 'ready');
  // The canvas's pixels, and the part of them the GL draws to.
  const drawn = () => page.$eval('#canvas', (c) => ({backing: [c.width, c.height],
    viewport: Array.from(Module.ctx.getParameter(Module.ctx.VIEWPORT))}));
  const expect = (ratio) => ({backing: [kWidth * ratio, kHeight * ratio], viewport: [0, 0, kWidth * ratio, kHeight * ratio]});
  assert.deepEqual(await drawn(), expect(2));
  for (const ratio of [1, 2, 1]) {
    await page.setViewport({width: kWidth, height: kHeight, deviceScaleFactor: ratio});
    await page.waitForFunction((width) => document.getElementById('canvas').width === width, {timeout: 5000},
      kWidth * ratio).catch(() => {});
    assert.deepEqual(await drawn(), expect(ratio), `at ratio ${ratio} in the same window`);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

const kNoWebGlMessage = /^The demo cannot run\.\n\nThis browser gives this page no WebGL[^\n]*: [^\n]*another browser\.$/;

test('a browser that gives the page no WebGL says so in one line, and fetches nothing more', async () => {
  const bare = await launch(browserName, {webGl: false});
  try {
    const page = await openPage('', {}, {on: bare});
    await waitForState(page, 'failed');
    assert.ok(await visible(page, '#message'));
    assert.match(await page.$eval('#message', (element) => element.innerText), kNoWebGlMessage);
    await pause(1000);
    const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
    assert.deepEqual(fetched.map((name) => new URL(name).pathname), ['/index.js'], 'neither the code nor the data');
    assert.deepEqual(page.problems, [], 'no error of the toolchain\'s GL');
  } finally {
    await bare.close();
  }
});

// WebGL for every canvas but the page's own: only the demo's own check after
// its video mode set can catch that.
const kCanvasWithoutWebGl = `(() => {
  const real = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    return this.id === 'canvas' && /^webgl/.test(type) ? null : real.call(this, type, ...rest);
  };
})();`;

test('a canvas the demo finds without WebGL gives the same line, from the demo\'s video mode set', async () => {
  const page = await openPage('', {}, {script: kCanvasWithoutWebGl});
  await waitForState(page, 'failed');
  assert.match(await page.$eval('#message', (element) => element.innerText), kNoWebGlMessage);
  assert.deepEqual(page.warnings, ['Video mode set failed: the browser gives the canvas no WebGL context']);
  assert.deepEqual(page.problems, [], 'no error of the toolchain\'s GL');
  await page.close();
});

test('on a phone, upright and turned, the picture fits the screen and a tap starts it', async () => {
  const phone = {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3};
  const page = await openPage('', phone);
  await waitForState(page, 'ready');
  assertFitted(await canvasRect(page), 390, 844);
  const turn = () => page.setViewport({...phone, width: 844, height: 390, isLandscape: true});
  const assertTurned = async () => {
    await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().height === 390);
    assertFitted(await canvasRect(page), 844, 390);
    const backing = await page.$eval('#canvas', (c) => [c.width, c.height]);
    assert.deepEqual(backing, [1040, 780], 'twice the CSS size at most: sharp, yet drawn in time');
  };
  if (browserName === 'chromium') {
    assert.match(await page.$eval('#status', (e) => e.textContent), /^ready: tap to start$/);
    await page.tap('#start');
    await waitForState(page, 'running');
    await turn();
    await assertTurned();
  } else {
    // Firefox emulates no touch screen through WebDriver BiDi, and its full
    // screen is its whole (desktop) screen, where no viewport can be set:
    // the phone is turned on the start screen, then started.
    await turn();
    await assertTurned();
    await page.click('#start');
    await waitForState(page, 'running');
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a frame preview shows the picture sandcapture makes of that frame', async (t) => {
  const last = Math.max(...kPreviewFrames.map((p) => p.frame));
  const frames = path.join(work, 'frames');
  const seconds = Math.ceil((last + 1) / kCaptureFps);
  execFileSync(sandcapture, ['--data', dataDir, '--fps', String(kCaptureFps), '--seconds',
    String(seconds), '--frames', frames], {stdio: ['ignore', 'ignore', 'inherit']});
  for (const {frame, what, ratio} of kPreviewFrames) {
    const page = await openPage(`?frame=${frame}&fps=${kCaptureFps}`, {deviceScaleFactor: ratio});
    await waitForState(page, 'preview');
    const backing = await page.$eval('#canvas', (c) => [c.width, c.height]);
    assert.deepEqual(backing, [kWidth * ratio, kHeight * ratio], 'the canvas has a pixel for each of the screen\'s');
    await pause(300);
    const shown = await screenshot(page);
    const name = `frame${String(frame).padStart(5, '0')}.png`;
    const captured = scaledUp(PNG.sync.read(fs.readFileSync(path.join(frames, name))), ratio);
    const d = difference(shown, captured);
    t.diagnostic(`frame ${frame} (${what}): mean ${d.mean.toFixed(3)} per channel, ` +
      `${(100 * d.farOff).toFixed(3)} % of pixels off by more than ${kFarOff}`);
    const [meanLimit, farOffLimit] = ratio === 1 ? [kMeanLimit, kFarOffLimit] : [kSharpMeanLimit, kSharpFarOffLimit];
    assert.ok(d.mean < meanLimit && d.farOff < farOffLimit, `frame ${frame} (${what}) differs too much`);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
});

// Measured here: Chromium 156 gives the committed picture exactly, Firefox
// 153 a mean of 0.15 and 0.12 % of pixels far off. A preview drawn at one
// size and shown at another (what Chromium 156's own screenshot switch gave)
// is off by a mean of 2.5, with 2.9 % far off.
test('scripts/web-screenshot.sh takes the picture in docs/web-screenshot.png', async (t) => {
  const out = path.join(work, 'web-screenshot.png');
  execFileSync(path.join(root, 'scripts/web-screenshot.sh'), ['--browser', browserName, '40', out],
    {stdio: ['ignore', 'ignore', 'inherit']});
  const d = difference(PNG.sync.read(fs.readFileSync(out)),
    PNG.sync.read(fs.readFileSync(path.join(root, 'docs/web-screenshot.png'))));
  t.diagnostic(`against docs/web-screenshot.png: mean ${d.mean.toFixed(3)} per channel, ` +
    `${(100 * d.farOff).toFixed(3)} % of pixels off by more than ${kFarOff}`);
  assert.ok(d.mean < kMeanLimit && d.farOff < kFarOffLimit, 'the same picture, as sharp');
});

// The font's texture never gets a picture: GL draws such a texture as if
// texturing were off, where WebGL would sample black and the additive
// credits would vanish.
test('without the font picture, a preview shows the credits as the white blocks sandcapture draws', async () => {
  const data = path.join(work, 'data-without-font-picture');
  fs.cpSync(dataDir, data, {recursive: true, filter: (from) => path.basename(from) !== '05font06.bmp'});
  const frames = path.join(work, 'frames-without-font-picture');
  execFileSync(sandcapture, ['--data', data, '--fps', '1', '--seconds', '11', '--frames', frames],
    {stdio: ['ignore', 'ignore', 'inherit']});
  const page = await openPage('missing-font-picture/?frame=10&fps=1');
  await waitForState(page, 'preview');
  await pause(300);
  const shown = await screenshot(page);
  const captured = PNG.sync.read(fs.readFileSync(path.join(frames, 'frame00010.png')));
  // At 10 s the first credit line stands in the lowest sixth, below the box.
  const whiteBelowBox = (picture) => {
    let count = 0;
    for (let i = Math.floor(kHeight * 5 / 6) * kWidth * 4; i < picture.data.length; i += 4) {
      count += picture.data[i] >= 240 && picture.data[i + 1] >= 240 && picture.data[i + 2] >= 240;
    }
    return count;
  };
  const blocks = {shown: whiteBelowBox(shown), captured: whiteBelowBox(captured)};
  assert.ok(blocks.captured > 1000, `sandcapture draws the blocks: ${JSON.stringify(blocks)}`);
  assert.ok(Math.abs(blocks.shown - blocks.captured) < 0.1 * blocks.captured,
    `the page draws them too: ${JSON.stringify(blocks)}`);
  const d = difference(shown, captured);
  assert.ok(d.mean < kMeanLimit && d.farOff < kFarOffLimit, `the rest matches: ${JSON.stringify(d)}`);
  assert.deepEqual(page.warnings.map((w) => w.replace(/ cannot be opened: .*; /, ': ')),
    ['Font picture "05font06.bmp": the credits show as white blocks']);
  await page.close();
});

test('a missing sand picture shows its message on the page, and nothing of the toolchain', async () => {
  const page = await openPage('missing-sand/');
  await waitForState(page, 'failed');
  const message = await page.$eval('#message', (element) => element.innerText);
  assert.ok(await visible(page, '#message'));
  assert.match(message, /^The demo cannot run\.\n\nSand picture "05sand06\.bmp" cannot be opened/);
  assert.match(message, /the folder that holds index\.html/);
  assert.doesNotMatch(message, /WARNING|TODO/);
  await page.close();
});

test('missing font and music files: the demo runs silent and still, and the page says why, at start too', async () => {
  const page = await openPage('missing-font-music/');
  await waitForState(page, 'ready');
  const notes = await page.$eval('#notes', (element) => ({shown: !element.hidden, text: element.innerText}));
  assert.ok(notes.shown, 'the start screen shows the notes');
  assert.match(notes.text, /Music "05reer06\.ogg" cannot be opened: .*the demo runs silent and the sand stands still/);
  assert.match(notes.text, /Font picture "05font06\.bmp" cannot be opened: .*the credits are left out/);
  await page.keyboard.press('Enter');
  await waitForState(page, 'running');
  assert.ok(await visible(page, '#notes'), 'the notes stay over the demo as it starts');
  await pause(1000);
  assert.equal(await musicMs(page), 0, 'an empty stream stays at 0');
  assert.ok(await visible(page, '#notes'), 'for a few seconds, not a flash');
  await page.waitForFunction(() => document.getElementById('notes').hidden, {timeout: 15000});
  // Only the browser's own notes of the three files it could not fetch.
  const others = page.problems.filter((p) => !/^Failed to load resource: .* 404/.test(p));
  assert.deepEqual(others.map((p) => p.replace(/ http:.*\//, ' ')).sort(),
    ['404 05font06.bmp', '404 05font06.ini', '404 05reer06.ogg']);
  // And the demo's word for each, as on the desktop, and nothing else.
  assert.deepEqual(page.warnings.map((w) => w.replace(/ cannot be opened: .*/, '')), [
    'Music "05reer06.ogg"', 'Font metrics "05font06.ini"', 'Font picture "05font06.bmp"']);
  await page.close();
});

test('scripts/web.sh\'s server sends the code compressed to a browser that asks for it', async () => {
  const port = await new Promise((resolve) => {
    const probe = http.createServer().listen(0, '127.0.0.1', () => {
      const {port: free} = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const server = spawn(path.join(root, 'scripts/web-serve.sh'), [siteDir, String(port)], {stdio: 'inherit'});
  try {
    const get = (name, encodings) => new Promise((resolve, reject) => {
      const request = http.get({host: '127.0.0.1', port, path: '/' + name, headers: {'Accept-Encoding': encodings}},
        (response) => {
          const chunks = [];
          response.on('data', (chunk) => chunks.push(chunk));
          response.on('end', () => resolve({headers: response.headers, body: Buffer.concat(chunks)}));
        });
      request.on('error', reject);
    });
    let ready = false;
    for (let tries = 0; tries < 100 && !ready; ++tries) {
      ready = await get('', 'identity').then(() => true, () => false);
      if (!ready) await pause(100);
    }
    assert.ok(ready, 'the server answers');
    const decoders = {br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync};
    for (const name of ['index.wasm', 'index.js']) {
      const whole = fs.readFileSync(path.join(siteDir, name));
      for (const [asked, expected] of [['gzip, deflate, br', 'br'], ['gzip', 'gzip']]) {
        const {headers, body} = await get(name, asked);
        assert.equal(headers['content-encoding'], expected, `${name} asked with ${asked}`);
        assert.ok(body.length < whole.length * 0.6, `${name}: ${body.length} of ${whole.length} bytes`);
        assert.ok(decoders[expected](body).equals(whole), `${name} decodes to the file`);
        assert.match(headers['cache-control'], /max-age/);
        assert.ok(headers.etag, 'an ETag to revalidate with');
      }
      const plain = await get(name, 'identity');
      assert.equal(plain.headers['content-encoding'], undefined);
      assert.ok(plain.body.equals(whole), `${name} unasked arrives whole`);
    }
  } finally {
    server.kill();
  }
});
