// The plot window in a browser, one run of bench/run's Web group: it
// starts the program with KESTREL_WEB=0 and plays its viewer, then prints
// the line bench/run reads ("@peers seconds S rss_kb K") on its error
// stream, with the program's own peak resident memory.
//   node bench/web/bench_web_window.js tab W H PROGRAM ARGS...
//     a headless Chromium tab of W x H pixels clicks to start the drawing;
//     S runs from that click to the first frame the tab showed once it had
//     drawn the whole drawing; then its close button ends the program.
//   node bench/web/bench_web_window.js late W H PROGRAM ARGS...
//     the program draws with nobody watching; once it has drawn, a
//     headless Chromium tab opens its page: S runs from the tab's
//     navigation to the first frame it showed of the whole picture (the
//     kept picture, as a PNG); then its close button ends the program.
//   node bench/web/bench_web_window.js stalled W H PROGRAM ARGS...
//     a client that stops reading its socket, then clicks and, once the
//     drawing is done, presses the close button; S is the program's own
//     drawing time, which such a client must not hold up.
// The program is `peer_libplt web w1|w2 N click` (`late` for a late tab;
// bench/peers).  Chromium
// is Debian's (PLT_CHROMIUM names another), the driver is
// tests/window/browser's.
"use strict";
const path = require("path");
const { spawn, spawnSync } = require("child_process");
const modules = path.join(__dirname, "../../tests/window/browser/node_modules");

const [mode, width, height, ...command] = process.argv.slice(2);
if (!["tab", "late", "stalled"].includes(mode) || !(Number(width) > 0) || !(Number(height) > 0) || !command.length) {
  console.error("usage: bench_web_window.js tab|late|stalled W H PROGRAM ARGS...");
  process.exit(2);
}
const viewport = { width: Number(width), height: Number(height) };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const LongestRun = 300000;

async function until(what, f) {
  const end = Date.now() + LongestRun;
  while (!(await f())) {
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(5);
  }
}

// The program, its error stream kept: the address and its @peers lines.
// PEERS_PIN (say "taskset -c 3") is put before it: bench/run holds the
// program, not the browser, to its core.
function start() {
  const pin = (process.env.PEERS_PIN || "").split(" ").filter(Boolean);
  const argv = pin.concat(command);
  const proc = spawn(argv[0], argv.slice(1), { env: { ...process.env, KESTREL_WEB: "0" },
                                                    stdio: ["ignore", "inherit", "pipe"] });
  const p = { proc, err: "" };
  proc.stderr.on("data", (d) => (p.err += d));
  p.exited = new Promise((r) => proc.on("exit", (code, signal) => r(signal ? 128 : code)));
  return p;
}
const address = (p) => (/(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32})/.exec(p.err) || [])[1];
const peers = (p, what) => (new RegExp("^@peers " + what + " (.*)$", "m").exec(p.err) || [])[1];

// What the page is watched by: messages received on its socket, the
// click's time, and the time of the latest frame shown after the page had
// drawn all it had received (window.kestrel counts drawn messages and
// shown pictures).
function watch() {
  const Socket = window.WebSocket;
  const bench = (window.bench = { received: 0, lastReceived: 0, clicked: 0, painted: 0, shows: -1 });
  window.WebSocket = class extends Socket {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", () => {
        bench.received++;
        bench.lastReceived = performance.now();
      });
    }
  };
  window.addEventListener("mousedown", () => (bench.clicked = performance.now()), true);
  const frame = () => {
    const k = window.kestrel;
    if (k && k.messages === bench.received && k.shows !== bench.shows) {
      bench.shows = k.shows;
      bench.painted = performance.now();
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function launch() {
  const puppeteer = require(path.join(modules, "puppeteer-core"));
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const chromium = process.env.PLT_CHROMIUM ||
                   spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim();
  return puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: LongestRun });
}

async function with_tab(p) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(watch);
    await until("the address", () => address(p));
    await page.goto(address(p));
    // The program's window at the view's size, its first picture shown.
    await until("the first picture", () => page.evaluate(() => window.kestrel.connected && window.kestrel.shows > 0));
    await sleep(200);
    await page.mouse.click(Math.floor(viewport.width / 2) + 0.5, Math.floor(viewport.height / 2) + 0.5);
    await until("the drawing", () => peers(p, "drawn") || p.proc.exitCode !== null);
    // Painted: something came after the click, the page has drawn all it
    // received, a frame was shown after that, and nothing more came for
    // Quiet ms.  The one server thread draws each batch into its kept
    // picture between its socket writes, so the tab may hear nothing while
    // the program draws (its queue then dropped, the picture sent at the
    // end); once the program has drawn, what is left (a batch or two, the
    // picture's PNG) goes out in well under Quiet.
    // A paint of the whole drawing cannot come sooner after the click
    // than the drawing took: an earlier one is of what came before it.
    const Quiet = 1000;
    const drawing = 1000 * Number(peers(p, "drawn"));
    await until("the painting", async () => p.proc.exitCode !== null || page.evaluate((quiet, drawing) => {
      const b = window.bench;
      return b.lastReceived > b.clicked && window.kestrel.messages === b.received &&
             performance.now() - b.lastReceived > quiet && b.painted > b.lastReceived &&
             b.painted - b.clicked >= drawing;
    }, Quiet, drawing));
    const seconds = await page.evaluate(() => (window.bench.painted - window.bench.clicked) / 1000);
    await page.click("#close");
    return seconds;
  } finally {
    await browser.close();
  }
}

// The page's clock starts at its navigation: the first frame shown once
// the picture (one message: size, PNG, pen, show) is drawn is the late
// tab's time.
async function late_tab(p) {
  await until("the drawing", () => peers(p, "drawn") || p.proc.exitCode !== null);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(watch);
    await page.goto(address(p));
    await until("the picture", () => p.proc.exitCode !== null || page.evaluate(() => {
      const b = window.bench;
      return window.kestrel.shows > 0 && b.received > 0 && window.kestrel.messages === b.received &&
             b.painted > b.lastReceived;
    }));
    const seconds = await page.evaluate(() => window.bench.painted / 1000);
    await page.click("#close");
    return seconds;
  } finally {
    await browser.close();
  }
}

async function stalled(p) {
  const WebSocket = require(path.join(modules, "ws"));
  await until("the address", () => address(p));
  const u = new URL(address(p));
  const ws = new WebSocket("ws://127.0.0.1:" + u.port + "/socket?token=" + u.searchParams.get("token"));
  await new Promise((r, reject) => { ws.on("open", r); ws.on("error", reject); });
  const at = [Math.floor(viewport.width / 2) & 255, Math.floor(viewport.width / 2) >> 8,
              Math.floor(viewport.height / 2) & 255, Math.floor(viewport.height / 2) >> 8];
  // It stops reading, then clicks: press and release of button 1.
  ws._socket.pause();
  ws.send(Buffer.from([2, 1, ...at]));
  ws.send(Buffer.from([3, 1, ...at]));
  await until("the drawing", () => peers(p, "drawn") || p.proc.exitCode !== null);
  ws.send(Buffer.from([5]));  // the close button
  await p.exited;
  ws.terminate();
  return Number((peers(p, "seconds") || "").split(" ")[0]);
}

(async () => {
  const p = start();
  const seconds = mode === "tab" ? await with_tab(p) : mode === "late" ? await late_tab(p) : await stalled(p);
  const status = await p.exited;
  const line = peers(p, "seconds");
  if (status !== 0 || !line) {
    console.error(p.err);
    throw new Error("the program ended with status " + status);
  }
  const rss = /rss_kb (\d+)/.exec(line)[1];
  console.error("@peers seconds " + seconds.toFixed(6) + " rss_kb " + rss);
})().catch((e) => {
  console.error(String(e && e.stack || e));
  process.exit(1);
});
