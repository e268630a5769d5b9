// The plot window in a browser, measured beside the X11 window's benchmark
// (bench/bench_screen.cpp): N segments from the first drawing call to
// painted in a headless Chromium tab, and the program's peak memory with a
// tab, with a tab that stops reading, and with no window at all.
//   node bench/web/bench_web_window.js BUILD_DIR [N ...]     (default 1e6 1e7)
// Uses BUILD_DIR/tests/web_probe and the driver of tests/window/browser
// (npm ci there first).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn, spawnSync } = require("child_process");
const puppeteer = require(path.join(__dirname, "../../tests/window/browser/node_modules/puppeteer-core"));

const build = path.resolve(process.argv[2] || "build");
const counts = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [1e6, 1e7];
const probe = path.join(build, "tests", "web_probe");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "plt-bench-web-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// env: values to set; null unsets.
function start(args, env) {
  const e = { ...process.env };
  for (const [k, v] of Object.entries(env)) if (v === null) delete e[k]; else e[k] = v;
  const proc = spawn(probe, args, { cwd: work, env: e, stdio: ["pipe", "pipe", "pipe"] });
  const p = { proc, out: "", err: "" };
  proc.stdout.on("data", (d) => (p.out += d));
  proc.stderr.on("data", (d) => (p.err += d));
  p.exited = new Promise((r) => proc.on("exit", r));
  return p;
}
async function until(f, ms = 600000) {
  const end = Date.now() + ms;
  while (!(await f())) {
    if (Date.now() > end) throw new Error("timed out");
    await sleep(5);
  }
}
// The peak resident set, as the probe reads it from the kernel before it ends.
async function peakMB(p) {
  await p.exited;
  const m = /peak\s+(\d+) kB/.exec(p.out);
  return m ? Number(m[1]) / 1024 : NaN;
}
const address = (p) => (/(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32})/.exec(p.err) || [])[1];

(async () => {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const chromium = process.env.PLT_CHROMIUM || spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim();
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 600000 });
  for (const n of counts) {
    // No window: the program alone, with its primitive store and log file.
    const alone = start(["segments", String(n)], { KESTREL_WEB: null, DISPLAY: null });
    const alonePeak = await peakMB(alone);
    const aloneTime = /drawn \d+ in (\S+) s/.exec(alone.out)[1];

    // A tab watching: the drawing starts at a click, and is painted when
    // the tab has shown the flush's picture.
    const p = start(["segments", String(n), "after-click"], { KESTREL_WEB: "0" });
    await until(() => address(p));
    const page = await browser.newPage();
    await page.setViewport({ width: 665, height: 514 });
    await page.goto(address(p));
    await until(() => page.evaluate(() => window.kestrel.connected && window.kestrel.shows > 0));
    const shows = await page.evaluate(() => window.kestrel.shows);
    const clicked = Date.now();
    await page.mouse.click(300.5, 300.5);
    await until(() => /drawn/.test(p.out));
    const drawnAt = Date.now();
    // Painted: the tab has drawn every message and shown the last flush.
    await until(() => page.evaluate((s) => window.kestrel.shows > s + 0 && window.kestrel.messages > 0 &&
                                           performance.now() > 0, shows));
    await until(async () => {
      const a = await page.evaluate(() => window.kestrel.messages);
      await sleep(50);
      return a === (await page.evaluate(() => window.kestrel.messages));
    });
    const paintedAt = Date.now();
    const drawTime = /drawn \d+ in (\S+) s/.exec(p.out)[1];
    await page.click("#close");
    const tabPeak = await peakMB(p);
    await page.close();

    // A client that stops reading: it is dropped, the drawing goes on.
    const WebSocket = require(path.join(__dirname, "../../tests/window/browser/node_modules/ws"));
    const q = start(["segments", String(n), "after-click"], { KESTREL_WEB: "0" });
    await until(() => address(q));
    const u = new URL(address(q));
    const ws = new WebSocket("ws://127.0.0.1:" + u.port + "/socket?token=" + u.searchParams.get("token"));
    await new Promise((r) => ws.on("open", r));
    ws._socket.pause();
    const page2 = await browser.newPage();
    await page2.setViewport({ width: 665, height: 514 });
    await page2.goto(address(q));
    await until(() => page2.evaluate(() => window.kestrel.connected));
    await page2.mouse.click(300.5, 300.5);
    await until(() => /drawn/.test(q.out));
    await sleep(500);
    const stalledTime = /drawn \d+ in (\S+) s/.exec(q.out)[1];
    await page2.click("#close");
    const stalledPeak = await peakMB(q);
    await page2.close();
    ws.terminate();

    console.log(n + " segments: no window: drawn in " + aloneTime + " s, peak " + alonePeak.toFixed(1) + " MB; " +
                "a tab: drawn in " + drawTime + " s, painted " + (paintedAt - clicked) + " ms after the click (" +
                (drawnAt - clicked) + " ms to drawn), peak " + tabPeak.toFixed(1) + " MB (+" + (tabPeak - alonePeak).toFixed(1) +
                "); a stalled client beside the tab: drawn in " + stalledTime + " s, peak " + stalledPeak.toFixed(1) +
                " MB (+" + (stalledPeak - alonePeak).toFixed(1) + ")");
  }
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
})().catch((e) => { console.error(e); process.exit(1); });
