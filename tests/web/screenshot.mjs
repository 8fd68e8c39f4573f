// scripts/web-screenshot.sh's picture: the page at URL in a headless browser
// whose page is exactly 1024 x 768 CSS pixels at a pixel ratio of 1 from the
// first layout on, so that a frame preview (drawn once, at the size the
// canvas has then) fills the picture pixel for pixel. Fails, in one line,
// when the canvas is not that size when the picture is taken.
// Usage: node screenshot.mjs BROWSER URL OUT.png
//   BROWSER: chromium or firefox (tests/web/browsers.mjs)
import fs from 'node:fs';

import {launch, versionOf} from './browsers.mjs';

const [browserName, url, out] = process.argv.slice(2);
const kWidth = 1024;
const kHeight = 768;

const browser = await launch(browserName, {defaultViewport: {width: kWidth, height: kHeight, deviceScaleFactor: 1}});
let status = 0;
try {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.sandDemoState && ['preview', 'failed'].includes(sandDemoState()),
    {timeout: 60000});
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const rect = canvas.getBoundingClientRect();
    return {state: sandDemoState(), message: document.getElementById('message').innerText,
      backing: [canvas.width, canvas.height], rect: [rect.left, rect.top, rect.width, rect.height]};
  });
  if (shown.state === 'failed') throw new Error(shown.message.replace(/\n+/g, ' '));
  const expected = JSON.stringify({backing: [kWidth, kHeight], rect: [0, 0, kWidth, kHeight]});
  if (JSON.stringify({backing: shown.backing, rect: shown.rect}) !== expected) {
    throw new Error(`the canvas is not ${kWidth} x ${kHeight} pixels over the whole page: ${JSON.stringify(shown)}`);
  }
  // Two frames of the page's own, for the preview to reach the screen.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  fs.writeFileSync(out, await page.screenshot());
  console.log(`Wrote ${out} (${await versionOf(browser, browserName)})`);
} catch (error) {
  console.error(`web-screenshot.sh: ${error.message.split('\n')[0]}`);
  status = 1;
} finally {
  await browser.close();
}
process.exit(status);
