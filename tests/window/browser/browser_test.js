// The plot window in a browser, tested in headless Chromium: programs run
// with KESTREL_WEB=0 (any free port), the page they announce is opened,
// and what it shows and sends back is checked against the rules of the
// screen driver and against the other devices.
//   node browser_test.js --build BUILD_DIR
//   node browser_test.js --windows WINDOWS_BUILD_DIR [--build LINUX_BUILD_DIR]
// The second form runs the Windows build's programs under Wine (wine on
// PATH, its prefix in WINEPREFIX) and serves their page to this Chromium;
// with a Linux build beside it, its runs are the reference.
// Exit status 0 when every check passes, 1 when one fails, 77 when node's
// driver (puppeteer-core, `npm ci` in this folder) or Chromium is missing.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const http = require("http");
const crypto = require("crypto");
const { spawn, spawnSync } = require("child_process");

const argAfter = (flag) => (process.argv.includes(flag) ? process.argv[process.argv.indexOf(flag) + 1] : "");
const windowsBuild = argAfter("--windows") ? path.resolve(argAfter("--windows")) : "";
const build = path.resolve(argAfter("--build") || "build");
const probe = path.join(build, "tests", "web_probe");
const demoDir = path.join(build, "demos");
const galleryClick = path.join(build, "examples", "gallery", "gallery_click");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "plt-browser-"));

let puppeteer;
try {
  puppeteer = require("puppeteer-core");
} catch (e) {
  console.log("skipped: puppeteer-core is not installed (npm ci in tests/window/browser)");
  process.exit(77);
}

// Chromium from a setting or from PATH: users' browsers live in many places.
function findChromium() {
  if (process.env.PLT_CHROMIUM) return process.env.PLT_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", "command -v " + name], { encoding: "utf8" }).stdout.trim();
    if (found) return found;
  }
  return null;
}
const chromium = findChromium();
if (!chromium) {
  console.log("skipped: no Chromium on PATH (or in PLT_CHROMIUM)");
  process.exit(77);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- Programs ----------------------------------------------------------------------------
// A program with its output gathered line by line; the window layer's
// messages come on both streams, so the address is read from the error stream.
const children = new Set();
process.on("exit", () => { for (const c of children) c.kill("SIGKILL"); });
function run(command, args, options = {}) {
  const env = { ...process.env, ...(options.env || {}) };
  for (const k of options.unset || []) delete env[k];
  const proc = spawn(command, args, { cwd: options.cwd || work, env, stdio: ["pipe", "pipe", "pipe"] });
  const p = { proc, out: "", err: "", status: null };
  proc.stdout.on("data", (d) => (p.out += d));
  proc.stderr.on("data", (d) => (p.err += d));
  children.add(proc);
  p.exited = new Promise((res) => proc.on("exit", (code) => { children.delete(proc); res((p.status = code)); }));
  p.lines = () => p.out.split("\n").filter((l) => l);
  p.url = () => waitFor(() => (/(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32})/.exec(p.err) || [])[1], 20000, "an address");
  p.line = (prefix, count = 1) =>
    waitFor(() => { const l = p.lines().filter((s) => s.includes(prefix)); return l.length >= count ? l[count - 1] : null; },
            60000, count + " lines '" + prefix + "'");
  p.type = (text) => proc.stdin.write(text);
  return p;
}

async function waitFor(f, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await f();
    if (v) return v;
    if (Date.now() > end) throw new Error("no " + what + " within " + ms + " ms");
    await sleep(20);
  }
}

// ---- Plain HTTP, for the refusals ----------------------------------------------------------
function request(url, headers = {}, upgrade = false) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const h = { ...headers };
    if (upgrade) {
      Object.assign(h, { Connection: "Upgrade", Upgrade: "websocket", "Sec-WebSocket-Version": "13",
                         "Sec-WebSocket-Key": crypto.randomBytes(16).toString("base64") });
    }
    const req = http.request({ host: u.hostname, port: u.port, path: u.pathname + u.search, headers: h });
    req.on("response", (res) => {
      let body = "";
      res.on("data", (d) => (body += d));
      res.on("end", () => resolve({ status: res.statusCode, body, headers: res.headers }));
    });
    req.on("upgrade", (res, socket) => {
      socket.destroy();
      resolve({ status: res.statusCode, body: "" });
    });
    req.on("error", reject);
    req.end();
  });
}

// ---- The browser ---------------------------------------------------------------------------
let browser;
async function openBrowser() {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  // Without its sandbox Chromium is less safe: only root, which it refuses
  // to run as otherwise, gets it turned off.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 60000,
                                     userDataDir: fs.mkdtempSync(path.join(work, "profile-")) });
}

async function openPage(url, width, height) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  await page.goto(url);
  await waitFor(() => page.evaluate(() => window.kestrel && window.kestrel.connected && window.kestrel.shows > 0),
                20000, "picture in the page");
  return page;
}

// The visible canvas as ink: pixels away from the background (black in
// reverse video, the default), one character a pixel.
// The picture a tab holds as ink: pixels away from the background (black
// in reverse video, the default), one character a pixel.  Read from the
// tab's off-screen canvas, which a tab in the background (no animation
// frames) keeps up as well; "visible" reads the canvas on the screen.
async function canvasPixels(page, visible = false) {
  return page.evaluate((visible) => {
    const v = visible ? document.getElementById("plot") : window.kestrel.buffer;
    const d = v.getContext("2d").getImageData(0, 0, v.width, v.height).data;
    let ink = "";
    for (let i = 0; i < v.width * v.height; i++)
      ink += Math.max(d[4 * i], d[4 * i + 1], d[4 * i + 2]) > 60 ? "1" : "0";
    return { w: v.width, h: v.height, ink };
  }, visible);
}

function inkOf(p) {
  return Uint8Array.from(p.ink, (c) => (c === "1" ? 1 : 0));
}

// The share of a's ink with no ink of b within `reach` pixels: both
// pictures are antialiased, and a line may land a pixel to either side.
function unmatched(a, b, w, h, reach) {
  let ink = 0, lost = 0;
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      if (!a[y * w + x]) continue;
      ink++;
      let near = false;
      for (let dy = -reach; dy <= reach && !near; dy++)
        for (let dx = -reach; dx <= reach && !near; dx++) {
          const X = x + dx, Y = y + dy;
          if (X >= 0 && Y >= 0 && X < w && Y < h && b[Y * w + X]) near = true;
        }
      if (!near) lost++;
    }
  return { ink, share: ink ? lost / ink : 0 };
}

// The canvas against a page of the PNG device, drawn into the window's
// pixels by the two transforms: the PNG device puts absolute x at
// (72x + 10) dpi/72 and y at (72 ypage - 72y - 10) dpi/72 from the top; the
// window at pixscale x and (nywin - 1) - pixscale y, pixscale being
// max((w - 1)/xpage, (h - 1)/ypage) in single precision.
async function compareWithPng(page, pngFile) {
  const base64 = fs.readFileSync(pngFile).toString("base64");
  const both = await page.evaluate(async (encoded) => {
    const v = document.getElementById("plot");
    const w = v.width, h = v.height;
    // As a blob: the page takes images from nowhere else.
    const bytes = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
    const img = new Image();
    img.src = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
    await img.decode();
    const landscape = img.width > img.height;
    const xpage = landscape ? 11 : 8.5, ypage = landscape ? 8.5 : 11;
    const f = Math.fround;
    const scale = Math.max(f(f(w - 1) / f(xpage)), f(f(h - 1) / f(ypage)));
    const dpi = img.width / xpage;
    const c = document.createElement("canvas");
    c.width = w;
    c.height = h;
    const g = c.getContext("2d");
    g.fillStyle = "#ffffff";
    g.fillRect(0, 0, w, h);
    const a = scale / dpi;
    g.setTransform(a, 0, 0, a, -10 * scale / 72, (h - 1) - scale * (72 * ypage - 10) / 72);
    g.drawImage(img, 0, 0);
    const png = g.getImageData(0, 0, w, h).data, shown = v.getContext("2d").getImageData(0, 0, w, h).data;
    const pngInk = [], shownInk = [];
    for (let i = 0; i < w * h; i++) {
      pngInk.push(Math.min(png[4 * i], png[4 * i + 1], png[4 * i + 2]) < 200 ? 1 : 0);
      shownInk.push(Math.max(shown[4 * i], shown[4 * i + 1], shown[4 * i + 2]) > 60 ? 1 : 0);
    }
    return { w, h, pngInk, shownInk };
  }, base64);
  return { shown: unmatched(both.shownInk, both.pngInk, both.w, both.h, 2),
           png: unmatched(both.pngInk, both.shownInk, both.w, both.h, 2) };
}

// The canvas, captured into DIR, against the last PNG page the program
// wrote there: both antialiased, so ink is matched within 2 px and at most
// 5 % of either picture's ink may have none near it in the other.
async function expectCanvasLikeLastPage(page, dir, name) {
  await page.screenshot({ path: path.join(dir, "canvas.png") });
  const pages = fs.readdirSync(dir).filter((f) => /^.*\d{3}\.png$/.test(f)).sort();
  expect(pages.length > 0, "PNG pages written");
  const cmp = await compareWithPng(page, path.join(dir, pages[pages.length - 1]));
  console.log("# " + name + ": canvas ink without PNG ink within 2 px " + (100 * cmp.shown.share).toFixed(2) +
              "% of " + cmp.shown.ink + "; PNG ink without canvas ink " + (100 * cmp.png.share).toFixed(2) + "% of " + cmp.png.ink);
  expect(cmp.shown.ink > 500 && cmp.png.ink > 500, "both pictures have ink");
  expect(cmp.shown.share < 0.05 && cmp.png.share < 0.05, "the canvas and the PNG page differ");
}


// ---- Checks ----------------------------------------------------------------------------------
const results = [];
async function checkNow(name, f) {
  try {
    await f();
    results.push(true);
    console.log("ok - " + name);
  } catch (e) {
    results.push(false);
    console.log("not ok - " + name + ": " + (e && e.stack ? e.stack : e));
  }
}
function expect(cond, what) {
  if (!cond) throw new Error(what);
}

// The window the driver opens on the layer's nominal 1024 x 768 screen at
// the default fraction 0.67: w = trunc(1024 0.67) = 686, h = trunc(768 0.67)
// = 514; 686 x 0.7727273 = 530.09 is not below 514, so w = trunc(514 /
// 0.7727273) = 665.  A view of the same size changes nothing.
const Area = { w: 665, h: 514 };

// What GW_CURS makes of a press at pixel (px, py) of a w x h area:
// x = px / pixscale, y = (h - py) / pixscale, in single precision, printed
// with six decimals by the probe.
function expectedCursor(px, py, key, w = Area.w, h = Area.h) {
  const f = Math.fround;
  const scale = Math.max(f(f(w - 1) / f(11)), f(f(h - 1) / f(8.5)));
  return "cursor " + f(px / scale).toFixed(6) + " " + f((h - py) / scale).toFixed(6) + " " + key;
}

async function refusals() {
  const p = run(probe, ["cursor", "1"], { env: { KESTREL_WEB: "0" } });
  const url = await p.url();
  const u = new URL(url);
  const port = u.port, token = u.searchParams.get("token");
  const base = "http://127.0.0.1:" + port;
  const wrong = token.replace(/./, (c) => (c === "0" ? "1" : "0"));
  const cases = [
    // path and query, headers, upgrade, status expected, why
    ["/?token=" + token, {}, false, 200, "the page with its token"],
    ["/", {}, false, 403, "the page without a token"],
    ["/?token=" + wrong, {}, false, 403, "a wrong token of the right length"],
    ["/?token=" + token.slice(0, 16), {}, false, 403, "half the token"],
    ["/favicon.ico?token=" + token, {}, false, 404, "nothing but the page and the socket is served"],
    ["/?token=" + token, { Host: "evil.example:" + port }, false, 403, "a foreign Host (DNS rebinding)"],
    ["/?token=" + token, { Host: "localhost:9000" }, false, 200, "an ssh -L tunnel's Host: the name counts, not the port"],
    ["/socket?token=" + token, { Origin: "http://evil.example" }, true, 403, "a foreign Origin on the socket"],
    ["/socket?token=" + token, { Host: "localhost:9000", Origin: "http://localhost:9000" }, true, 101,
     "the page's own Origin through a tunnel"],
    ["/socket?token=" + token, { Origin: "http://127.0.0.1:" + (Number(port) === 65535 ? 1 : Number(port) + 1) }, true, 403,
     "a page of another port of this machine"],
    ["/socket?token=" + token, { Host: "localhost:9000", Origin: "http://localhost:9001" }, true, 403,
     "another port beside the tunnel"],
    ["/socket", { Origin: base }, true, 403, "the socket without a token"],
    ["/socket?token=" + wrong, { Origin: base }, true, 403, "the socket with a wrong token"],
  ];
  for (const [target, headers, upgrade, status, why] of cases) {
    const r = await request(base + target, headers, upgrade);
    expect(r.status === status, why + ": status " + r.status + ", expected " + status);
  }
  const page = await request(base + "/?token=" + token);
  expect(page.body.includes("<canvas"), "the page has its canvas");
  // No other page may frame it.
  expect(page.headers["x-frame-options"] === "DENY", "X-Frame-Options: " + page.headers["x-frame-options"]);
  expect(/frame-ancestors 'none'/.test(page.headers["content-security-policy"] || ""),
         "Content-Security-Policy: " + page.headers["content-security-policy"]);

  // A second program on the same port, and a value that is no address:
  // one message each, no window, and the program ends as it would.
  for (const [value, message] of [[port, "cannot listen on 127.0.0.1:" + port],
                                  ["nine", 'KESTREL_WEB="nine" is not PORT or HOST:PORT'],
                                  ["127.0.0.1:99999", "is not PORT or HOST:PORT"]]) {
    const second = run(probe, ["cursor", "1"], { env: { KESTREL_WEB: value } });
    const status = await second.exited;
    expect(status === 0, "KESTREL_WEB=" + value + ": exit status " + status);
    const said = second.err.split("\n").filter((l) => l.startsWith("Kestrel."));
    expect(said.length === 1 && said[0].includes(message), "KESTREL_WEB=" + value + ": said " + JSON.stringify(said));
    // The cursor read answers as a close request (283, of which the key keeps 27).
    expect(/cursor \S+ \S+ 27/.test(second.out), "KESTREL_WEB=" + value + ": the cursor read " + second.out);
  }
  p.proc.kill();
  await p.exited;
}

async function clicksAndKeys() {
  const p = run(probe, ["cursor", "9"], { env: { KESTREL_WEB: "0" } });
  const url = await p.url();
  expect((await p.line("area")) === "area 665 514 60.363636", "the drawing area: " + (await p.line("area")));
  const page = await openPage(url, Area.w, Area.h);
  // Each read drops what came before it: the next press waits for it.
  const steps = [
    [async () => page.mouse.click(0.5, 513.5), expectedCursor(0, 513, 1)],
    [async () => page.mouse.click(664.5, 1.5, { button: "right" }), expectedCursor(664, 1, 3)],
    [async () => page.mouse.click(332.5, 257.5, { button: "middle" }), expectedCursor(332, 257, 2)],
    [async () => { await page.mouse.move(100.5, 200.5); await page.keyboard.press("a"); }, expectedCursor(100, 200, 97)],
    [async () => page.keyboard.press("7"), expectedCursor(100, 200, 55)],
    [async () => page.keyboard.press("Enter"), expectedCursor(100, 200, 13)],
    // A character no byte holds (U+03A9, 937) gives nothing, as in the X11
    // window: the read takes the "b" after it, 98, not 937's low byte 169.
    [async () => {
      await page.evaluate(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "\u03a9" })));
      await sleep(150);
      await page.keyboard.press("b");
    }, expectedCursor(100, 200, 98)],
    // F10, the menu key, is 377, of which the one-character key keeps 377 - 256 = 121.
    [async () => page.keyboard.press("F10"), expectedCursor(100, 200, 121)],
    // The close button is a close request, 283 at (0, 0): the key keeps 27.
    [async () => page.click("#close"), expectedCursor(0, 0, 27)],
  ];
  let n = 0;
  for (const [act, want] of steps) {
    await sleep(150);
    await act();
    const got = await p.line("cursor", ++n);
    expect(got === want, "read " + n + ": " + got + ", expected " + want);
  }
  expect((await p.exited) === 0, "exit status");
  await waitFor(() => page.evaluate(() => window.kestrel.closed), 5000, "word of the close in the page");
  await page.close();
}

// Two windows open at once: one server, a page each, each address printed
// once; each page shows its own window's picture (a red square in the
// first, a blue one in the second, at (100, 50) to (200, 150) of 300 x
// 200), and a click in each page is read back by its own window.
async function twoPages() {
  const p = run(probe, ["pages"], { env: { KESTREL_WEB: "0" } });
  const pages = (await p.line("pages")).split(" ").slice(1);
  const port = new URL(pages[0]).port;
  expect(new URL(pages[0]).pathname === "/" && new URL(pages[1]).pathname === "/2/", "the pages: " + pages);
  expect(new URL(pages[1]).port === port, "one server: " + pages);
  const said = p.err.split("\n").filter((l) => l.startsWith("Kestrel.gwxopen: plot window"));
  expect(said.length === 2 && said[0].includes(pages[0].split("?")[1]) && said[1].includes("plot window 2 at") &&
         said[1].includes(":" + port + "/2/?token="), "each address once: " + JSON.stringify(said));
  const tabs = [await openPage(pages[0], 300, 200), await openPage(pages[1], 300, 200)];
  const colourAt = (page, x, y) => page.evaluate(([x, y]) => {
    const d = window.kestrel.buffer.getContext("2d").getImageData(x, y, 1, 1).data;
    return [d[0], d[1], d[2]].join(",");
  }, [x, y]);
  const cases = [[0, 150, 100, "255,0,0"], [1, 150, 100, "0,0,255"], [0, 20, 20, "0,0,0"], [1, 20, 20, "0,0,0"]];
  for (const [k, x, y, want] of cases) {
    const got = await colourAt(tabs[k], x, y);
    expect(got === want, "page " + (k + 1) + " at (" + x + ", " + y + "): " + got + ", expected " + want);
  }
  // A read drops what came before it: each page is clicked until its
  // window has answered.
  const clicks = [[30, 40], [50, 60]];
  const answered = (k) => p.lines().some((l) => l.startsWith("window " + (k + 1) + " "));
  await waitFor(async () => {
    for (const k of [1, 0]) if (!answered(k)) await tabs[k].mouse.click(clicks[k][0] + 0.5, clicks[k][1] + 0.5);
    await sleep(100);
    return answered(0) && answered(1);
  }, 20000, "a read in each window");
  for (const k of [0, 1]) {
    const got = p.lines().find((l) => l.startsWith("window " + (k + 1) + " "));
    const want = "window " + (k + 1) + " " + clicks[k][0] + " " + clicks[k][1] + " 1";
    expect(got === want, "read " + got + ", expected " + want);
  }
  expect((await p.exited) === 0, "exit status");
  for (const t of tabs) await t.close();
}

async function resizeReplots() {
  const p = run(probe, ["size"], { env: { KESTREL_WEB: "0" } });
  const url = await p.url();
  const page = await openPage(url, Area.w, Area.h);
  expect((await p.line("area", 1)) === "area 665 514 60.363636", "first area");
  // The view grows: a window resized by hand.  The next open finds the
  // size: pixscale = max(799/11, 599/8.5) = max(72.63636, 70.470588), and
  // 799/11 in single precision is 72.636360168.
  await page.setViewport({ width: 800, height: 600 });
  await sleep(400);
  // Until the program draws at the view's size the page shows the old
  // picture fitted and centred: a click in the middle of the view lands on it.
  await page.mouse.click(500.5, 150.5);
  const second = await p.line("area", 2);
  expect(second === "area 800 600 72.636360", "area after the resize: " + second);
  await p.line("cursor", 1);
  await sleep(300);
  // The filled rectangle from (4, 3) to (7, 5.5) inches at the new scale:
  // columns trunc(72.63636 x 4) = 290 to trunc(72.63636 x 7) = 508, rows
  // 599 - trunc(72.63636 x 5.5) = 200 to 599 - trunc(72.63636 x 3) = 382.
  // At the old scale it covered columns 241 to 422 and rows 181 to 332; the
  // open erased it, so (260, 300) is dark now.
  const px = await canvasPixels(page, true);
  expect(px.w === 800 && px.h === 600, "canvas " + px.w + " x " + px.h);
  const ink = inkOf(px);
  const at = (x, y) => ink[y * 800 + x];
  for (const [x, y, want] of [[292, 300, 1], [506, 300, 1], [400, 202, 1], [400, 380, 1],
                              [287, 300, 0], [512, 300, 0], [400, 197, 0], [400, 386, 0], [260, 300, 0]])
    expect(at(x, y) === want, "pixel (" + x + ", " + y + ") " + (want ? "dark" : "inked"));
  await page.click("#close");
  await p.exited;
  await page.close();
}

// A page of another site (here another port of this machine) can neither
// show the plot in a frame of its own nor open its socket, though it
// knows the whole address with the token.
async function foreignPage() {
  const p = run(probe, ["cursor", "1"], { env: { KESTREL_WEB: "0" } });
  const url = await p.url();
  const u = new URL(url);
  const socketUrl = "ws://127.0.0.1:" + u.port + "/socket?token=" + u.searchParams.get("token");
  const hostile = http.createServer((req, res) => {
    res.setHeader("Content-Type", "text/html");
    res.end("<!DOCTYPE html><title>waiting</title><iframe id=f src='" + url + "' width=600 height=400></iframe>" +
            "<script>const ws = new WebSocket('" + socketUrl + "'); ws.binaryType = 'arraybuffer';" +
            "ws.onopen = () => { document.title = 'open'; ws.send(new Uint8Array([4, 97, 0, 1, 0, 1, 0])); };" +
            "ws.onclose = () => { if (document.title !== 'open') document.title = 'refused'; };</script>");
  });
  await new Promise((res) => hostile.listen(0, "127.0.0.1", res));
  const page = await browser.newPage();
  await page.goto("http://127.0.0.1:" + hostile.address().port + "/");
  await waitFor(() => page.title().then((t) => t !== "waiting"), 10000, "the socket's outcome");
  expect((await page.title()) === "refused", "the other page's socket: " + (await page.title()));
  await sleep(500);
  // The frame holds the browser's error page, not the plot's.
  for (const f of page.frames()) {
    if (f === page.mainFrame()) continue;
    const shown = await f.evaluate(() => !!window.kestrel).catch(() => false);
    expect(!shown, "the plot's page shows in another page's frame (" + f.url() + ")");
  }
  await page.close();
  hostile.close();
  p.proc.kill();
  await p.exited;
}

// A tab opened on a view larger than the window the plot was drawn for
// shows the whole picture scaled to fit, centred, until the program draws
// at the view's size; a click lands on the pixel of the drawing area
// under it.  A view of 1000 x 760 for the area of 665 x 514: the scale is
// min(1000/665, 760/514) = min(1.50376, 1.47860) = 1.47860, the canvas
// 665 x 1.47860 = 983.3 by 760, from x = trunc((1000 - 983.3) / 2) = 8.
// A click at (500.5, 380.5) reaches the page at (500, 380) (whole CSS
// pixels), which is ((500 - 8) 665 / 983.3, 380 514 / 760) = (332.72,
// 257.0) in the area: pixel (332, 257).
async function largerView() {
  const p = run(probe, ["cursor", "1"], { env: { KESTREL_WEB: "0" } });
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 760 });
  await page.goto(await p.url());
  await waitFor(() => page.evaluate(() => window.kestrel && window.kestrel.connected && window.kestrel.shows > 0),
                20000, "picture in the page");
  await sleep(300);
  const box = await page.evaluate(() => {
    const r = document.getElementById("plot").getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  expect(Math.abs(box.w - 983.3) < 0.5 && Math.abs(box.h - 760) < 0.5 && box.x === 8 && box.y === 0,
         "the canvas in the view: " + JSON.stringify(box));
  await page.screenshot({ path: path.join(work, "larger_view.png") });
  await page.mouse.click(500.5, 380.5);
  const got = await p.line("cursor");
  expect(got === expectedCursor(332, 257, 1), "the click: " + got + ", expected " + expectedCursor(332, 257, 1));
  await p.exited;
  await page.close();
}

// A view wider than the page's 11 : 8.5 takes its scale from the width,
// as a window does: at 1000 x 300, pixscale = max(999/11, 299/8.5) =
// 90.818184 (999/11 in single precision).  The filled rectangle from (4, 3)
// to (7, 5.5) inches covers columns trunc(90.818184 x 4) = 363 to
// trunc(90.818184 x 7) = 635 and rows 299 - trunc(499.5) = -200 to 299 -
// trunc(272.45) = 27: its top runs past the top of the view.  A page
// fitted inside (35.176472 pixels an inch) would put it on rows 106 to 193.
async function wideViewScalesFromTheWidth() {
  const p = run(probe, ["size"], { env: { KESTREL_WEB: "0" } });
  const url = await p.url();
  const page = await openPage(url, Area.w, Area.h);
  expect((await p.line("area", 1)) === "area 665 514 60.363636", "first area");
  await page.setViewport({ width: 1000, height: 300 });
  await sleep(400);
  // Until the program draws at the view's size the page shows the old
  // picture fitted and centred: a click in the middle of the view lands on it.
  await page.mouse.click(500.5, 150.5);
  const second = await p.line("area", 2);
  expect(second === "area 1000 300 90.818184", "area after the resize: " + second);
  await p.line("cursor", 1);
  await sleep(300);
  const px = await canvasPixels(page, true);
  expect(px.w === 1000 && px.h === 300, "canvas " + px.w + " x " + px.h);
  const ink = inkOf(px);
  const at = (x, y) => ink[y * 1000 + x];
  for (const [x, y, want] of [[500, 0, 1], [500, 25, 1], [365, 10, 1], [633, 10, 1],
                              [500, 31, 0], [500, 150, 0], [359, 10, 0], [639, 10, 0]])
    expect(at(x, y) === want, "pixel (" + x + ", " + y + ") " + (want ? "dark" : "inked"));
  await page.click("#close");
  await p.exited;
  await page.close();
}

// A tab that reloads while the program draws, and one that came later,
// show what a tab that watched throughout shows.
async function reloadMidPlot() {
  const p = run(probe, ["segments", "300000"], { env: { KESTREL_WEB: "0" } });
  const url = await p.url();
  const watcher = await openPage(url, Area.w, Area.h);
  const reloader = await openPage(url, Area.w, Area.h);
  await reloader.reload();
  await p.line("drawn");
  await waitFor(() => reloader.evaluate(() => window.kestrel.connected), 10000, "the reloaded tab");
  const late = await openPage(url, Area.w, Area.h);
  await sleep(800);
  const a = await canvasPixels(watcher);
  const b = await canvasPixels(reloader);
  const c = await canvasPixels(late);
  for (const [name, other] of [["reloaded", b], ["late", c]]) {
    const one = unmatched(inkOf(a), inkOf(other), a.w, a.h, 1), two = unmatched(inkOf(other), inkOf(a), a.w, a.h, 1);
    expect(one.ink > 1000, "the watcher's picture has ink");
    expect(one.share < 0.01 && two.share < 0.01, "the " + name + " tab differs: " + one.share + " / " + two.share);
  }
  // A click needs the tab in front: a tab in the background paints no frames.
  await watcher.bringToFront();
  await watcher.click("#close");
  expect((await p.exited) === 0, "exit status");
  for (const t of [watcher, reloader, late]) await t.close();
}

// The screen thins a dense walk at the window's pixels before the page
// and the kept picture see it: a tab that watched it drawn, and a tab that
// came afterwards (the kept picture), show what they show with thinning
// off (KESTREL_SIMPLIFY=0).  The kept picture draws the one-pixel line at
// its pixels, so a late tab's is the same pixel for pixel; the canvas
// strokes each message's lines as one path, whose antialiased edge may
// differ by a shade where thinning moved a message's end, so its ink is
// the same within a pixel.
async function thinningLeavesThePicture() {
  const shown = {};
  for (const simplify of ["1", "0"]) {
    const p = run(probe, ["walk", "400000"], { env: { KESTREL_WEB: "0", KESTREL_SIMPLIFY: simplify } });
    const url = await p.url();
    const watcher = await openPage(url, Area.w, Area.h);
    await watcher.mouse.click(10.5, 10.5);
    await p.line("drawn");
    await sleep(800);
    const late = await openPage(url, Area.w, Area.h);
    await sleep(300);
    shown[simplify] = { watched: await canvasPixels(watcher), late: await canvasPixels(late) };
    if (simplify === "1") await late.screenshot({ path: path.join(work, "late_tab_walk.png") });
    await late.click("#close");
    expect((await p.exited) === 0, "exit status");
    for (const t of [watcher, late]) await t.close();
  }
  const [thin, whole] = [shown["1"], shown["0"]];
  expect(thin.late.w === whole.late.w && thin.late.h === whole.late.h, "the same canvas size");
  let differ = 0;
  for (let i = 0; i < thin.late.ink.length; i++) differ += thin.late.ink[i] !== whole.late.ink[i];
  const a = inkOf(thin.watched), b = inkOf(whole.watched);
  const one = unmatched(a, b, thin.watched.w, thin.watched.h, 1), two = unmatched(b, a, thin.watched.w, thin.watched.h, 1);
  console.log("# a dense walk: the late tabs' ink differs at " + differ + " pixels; the watching tabs' ink " +
              (100 * one.share).toFixed(3) + "% / " + (100 * two.share).toFixed(3) + "% of " + one.ink + " unmatched within 1 px");
  expect(one.ink > 3000, "the walk inks the picture");
  expect(differ === 0, "the late tabs differ at " + differ + " pixels");
  expect(one.share < 0.001 && two.share < 0.001, "the watching tabs differ");
}

// A client that connects and stops reading is dropped from the stream and
// never holds the program up: 1e6 segments are drawn while it sits there.
async function stalledClient() {
  const WebSocket = require("ws");
  const times = [];
  for (const stalled of [false, true]) {
    const p = run(probe, ["segments", "1000000"], { env: { KESTREL_WEB: "0" } });
    const url = await p.url();
    const u = new URL(url);
    let ws = null;
    if (stalled) {
      ws = new WebSocket("ws://127.0.0.1:" + u.port + "/socket?token=" + u.searchParams.get("token"),
                         { origin: "http://127.0.0.1:" + u.port });
      await new Promise((res, rej) => { ws.on("open", res); ws.on("error", rej); });
      ws._socket.pause();
    }
    const drawn = await p.line("drawn");
    times.push(drawn);
    const page = await openPage(url, Area.w, Area.h);
    await page.click("#close");
    expect((await p.exited) === 0, "exit status");
    await page.close();
    if (ws) ws.terminate();
  }
  console.log("# 1e6 segments without a browser: " + times[0] + "; beside a client that stopped reading: " + times[1]);
}

// demo_colormap's dialogue: each step waits for the count-th line with its
// text, then clicks at the fractions of the drawing area; the colours it
// reported come back.
async function colormapClicks(p, steps, click) {
  if (!steps) return [];
  for (const [text, count, fx, fy] of steps) {
    await p.line(text, count);
    await sleep(300);
    if (fx !== undefined) await click(fx, fy);
  }
  return p.lines().filter((l) => l.includes(" R G B  ="));
}

async function demos() {
  const x11 = !!process.env.DISPLAY;
  const runs = [
    // Each view is the size of the window the demo opens, so that the page
    // changes nothing: the area of Area for the default fraction; for
    // demo_colormap's 0.8, w = trunc(1024 0.8) = 819, h = trunc(768 0.8)
    // = 614, and 819 x 0.7727273 = 632.9 is not below 614, so w = trunc(614
    // / 0.7727273) = 794; for demo_squares' 0.7, 716 x 537 and 716 x
    // 0.7727273 = 553.3, so w = trunc(537 / 0.7727273) = 694.
    { name: "demo_voltage", answers: ["", "", ""] },
    { name: "demo_fonts", answers: ["-1", "0", "", "", "", "", ""] },
    { name: "demo_squares", answers: ["", "6", ""], area: { w: 694, h: 537 } },
    // Two passes, as the gallery answers it: a click in the middle of the
    // triangle, then one at its top-left corner, outside it.
    { name: "demo_colormap", answers: ["100", "150", "0"], area: { w: 794, h: 614 },
      clicks: [["Click on colors...", 1, 0.5, 0.5], [" R G B  =", 1, 0, 0],
               ["Click on colors...", 2, 0.5, 0.5], [" R G B  =", 3, 0, 0], [" R G B  =", 4]] },
  ];
  for (const d of runs) {
    await check(d.name + " in the browser", async () => {
      const dir = path.join(work, "web_" + d.name);
      fs.mkdirSync(dir);
      const env = { KESTREL_WEB: "0", KESTREL_OUTPUT: d.name + ".png" };
      const p = run(path.join(demoDir, d.name), [], { cwd: dir, env, unset: ["DISPLAY"] });
      // Answers go in one at a time until the window is announced, then
      // the rest once the page shows it.
      const address = () => (/(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32})/.exec(p.err) || [])[1];
      let given = 0;
      while (!address() && given < d.answers.length) {
        p.type(d.answers[given++] + "\n");
        await sleep(300);
      }
      const area = d.area || Area;
      const page = await openPage(await p.url(), area.w, area.h);
      while (given < d.answers.length) p.type(d.answers[given++] + "\n");
      const colours = await colormapClicks(p, d.clicks, async (fx, fy) =>
        // As gallery_click places its X11 clicks: trunc(f (w - 1)).
        page.mouse.click(Math.trunc(fx * (area.w - 1)) + 0.5, Math.trunc(fy * (area.h - 1)) + 0.5));
      p.proc.stdin.end();
      expect((await p.exited) === 0, "exit status " + p.status);
      await sleep(500);
      await expectCanvasLikeLastPage(page, dir, d.name);
      await page.close();
      if (!x11) return;
      // The same answers in an X11 window: the same PostScript, byte for byte.
      const xdir = path.join(work, "x11_" + d.name);
      fs.mkdirSync(xdir);
      const q = run(path.join(demoDir, d.name), [], { cwd: xdir, env: { KESTREL_OUTPUT: d.name + ".png" }, unset: ["KESTREL_WEB"] });
      q.type(d.answers.map((a) => a + "\n").join(""));
      const xcolours = await colormapClicks(q, d.clicks, async (fx, fy) => spawnSync(galleryClick, [String(fx), String(fy)]));
      q.proc.stdin.end();
      await q.exited;
      const ps = fs.readdirSync(xdir).filter((f) => f.endsWith(".ps"));
      for (const f of ps) {
        const a = fs.readFileSync(path.join(dir, f)), b = fs.readFileSync(path.join(xdir, f));
        expect(a.equals(b), f + " differs from the X11 run's");
      }
      expect(JSON.stringify(colours) === JSON.stringify(xcolours),
             "colours under the clicks: " + JSON.stringify(colours) + " against X11's " + JSON.stringify(xcolours));
    });
  }
}

// ---- The Windows build under Wine ------------------------------------------------------------
const underWine = (program) => ["wine", [path.join(windowsBuild, program + ".exe")]];
// A Linux build named with --build must hold the reference programs.
function haveLinux() {
  if (!argAfter("--build")) return false;
  expect(fs.existsSync(probe), "the Linux build " + build + " has no web_probe");
  return true;
}

// A press at a known pixel and the close button, as a program reads them.
async function probeReads(command, args) {
  const p = run(command, [...args, "cursor", "2"], { env: { KESTREL_WEB: "0" }, unset: ["DISPLAY"] });
  const page = await openPage(await p.url(), Area.w, Area.h);
  await sleep(150);
  await page.mouse.click(100.5, 200.5);
  await p.line("cursor", 1);
  await sleep(150);
  await page.click("#close");
  await p.line("cursor", 2);
  expect((await p.exited) === 0, "exit status " + p.status);
  await page.close();
  // A Windows program ends its lines with CR LF.
  return [await p.line("area"), ...p.lines().filter((l) => l.startsWith("cursor "))].map((l) => l.replace(/\r$/, ""));
}

async function wineClicks() {
  const [wine, args] = underWine("tests/web_probe");
  const reads = await probeReads(wine, args);
  const want = ["area 665 514 60.363636", expectedCursor(100, 200, 1), expectedCursor(0, 0, 27)];
  expect(JSON.stringify(reads) === JSON.stringify(want), "under Wine: " + JSON.stringify(reads) + ", expected " + JSON.stringify(want));
  if (!haveLinux()) return;
  const linux = await probeReads(probe, []);
  expect(JSON.stringify(reads) === JSON.stringify(linux), "under Wine: " + JSON.stringify(reads) + ", on Linux " + JSON.stringify(linux));
}

// The page as the Linux build serves it (its token aside), the token and
// the Host and Origin checks, and a second program on the same port (no
// shared port on Windows either): one message, and the program goes on.
async function wineRefusals() {
  const [wine, args] = underWine("tests/web_probe");
  const p = run(wine, [...args, "cursor", "1"], { env: { KESTREL_WEB: "0" }, unset: ["DISPLAY"] });
  const u = new URL(await p.url());
  const port = u.port, token = u.searchParams.get("token"), base = "http://127.0.0.1:" + port;
  const tunnel = "from another machine: ssh -N -L " + port + ":127.0.0.1:" + port + " ";
  await waitFor(() => p.err.includes(tunnel), 5000, "the ssh -L line");
  expect(p.err.includes("then open http://localhost:" + port + "/?token=" + token), "the tunnel's address: " + p.err);
  const cases = [
    ["/", {}, false, 403, "the page without a token"],
    ["/?token=" + token, { Host: "evil.example:" + port }, false, 403, "a foreign Host"],
    ["/?token=" + token, { Host: "localhost:9000" }, false, 200, "an ssh -L tunnel's Host"],
    ["/socket?token=" + token, { Origin: "http://evil.example" }, true, 403, "a foreign Origin on the socket"],
    ["/socket?token=" + token, { Origin: base }, true, 101, "the page's own Origin on the socket"],
  ];
  for (const [target, headers, upgrade, status, why] of cases) {
    const r = await request(base + target, headers, upgrade);
    expect(r.status === status, "under Wine, " + why + ": status " + r.status + ", expected " + status);
  }
  const page = (await request(base + "/?token=" + token)).body.split(token).join("TOKEN");
  expect(page.includes("<canvas"), "the page has its canvas");
  if (haveLinux()) {
    const q = run(probe, ["cursor", "1"], { env: { KESTREL_WEB: "0" }, unset: ["DISPLAY"] });
    const lu = new URL(await q.url());
    const linuxPage = (await request(lu.origin + "/?token=" + lu.searchParams.get("token"))).body
      .split(lu.searchParams.get("token")).join("TOKEN");
    q.proc.kill();
    await q.exited;
    expect(page === linuxPage, "the page served under Wine differs from Linux's");
  }
  const second = run(wine, [...args, "cursor", "1"], { env: { KESTREL_WEB: port }, unset: ["DISPLAY"] });
  const status = await second.exited;
  expect(status === 0, "a second program on the port: exit status " + status);
  const said = second.err.split("\n").filter((l) => l.startsWith("Kestrel."));
  expect(said.length === 1 && said[0].includes("cannot listen on 127.0.0.1:" + port), "a second program said " + JSON.stringify(said));
  expect(/cursor \S+ \S+ 27/.test(second.out), "a second program's cursor read " + second.out);
  p.proc.kill();
  await p.exited;
}

// demo_voltage with its default answers: the canvas against the Windows
// PNG device's last page, and the PostScript against Linux's with no
// display (the same, as the X11 run's; Windows ends its lines with CR LF).
async function wineDemo() {
  const dir = path.join(work, "wine_demo_voltage");
  fs.mkdirSync(dir);
  const [wine, args] = underWine("demos/demo_voltage");
  const p = run(wine, args, { cwd: dir, env: { KESTREL_WEB: "0", KESTREL_OUTPUT: "demo_voltage.png" }, unset: ["DISPLAY"] });
  // As in demos(): answers one at a time until the window is announced.
  const address = () => /http:\/\/127\.0\.0\.1:\d+\/\?token=/.test(p.err);
  let given = 0;
  for (; !address() && given < 3; ++given) {
    p.type("\n");
    await sleep(300);
  }
  const page = await openPage(await p.url(), Area.w, Area.h);
  p.type("\n".repeat(3 - given));
  p.proc.stdin.end();
  expect((await p.exited) === 0, "exit status " + p.status);
  await sleep(500);
  await expectCanvasLikeLastPage(page, dir, "demo_voltage under Wine");
  await page.close();
  if (!haveLinux()) return;
  const ldir = path.join(work, "linux_demo_voltage");
  fs.mkdirSync(ldir);
  const q = run(path.join(demoDir, "demo_voltage"), [], { cwd: ldir, unset: ["DISPLAY", "KESTREL_WEB"] });
  q.type("\n\n\n");
  q.proc.stdin.end();
  expect((await q.exited) === 0, "Linux exit status " + q.status);
  const windowsPs = fs.readFileSync(path.join(dir, "plot.ps"), "latin1").replace(/\r\n/g, "\n");
  expect(windowsPs === fs.readFileSync(path.join(ldir, "plot.ps"), "latin1"), "plot.ps differs from the Linux run's");
}

const only = argAfter("--only");
async function check(name, f) {
  if (only && !name.includes(only)) return;
  return checkNow(name, f);
}

(async () => {
  await openBrowser();
  if (windowsBuild) {
    await check("under Wine: the same page, its token, Host and Origin checks, the port taken", wineRefusals);
    await check("under Wine: a click and the close button give the cursor read", wineClicks);
    await check("under Wine: demo_voltage in the browser", wineDemo);
  } else {
    await check("refusals", refusals);
    await check("clicks and keys give the cursor read", clicksAndKeys);
    await check("two windows at once: a page each, each click read by its own window", twoPages);
    await check("a resize of the view replots at the new size", resizeReplots);
    await check("another site's page can neither frame the plot nor open its socket", foreignPage);
    await check("a view larger than the window shows the whole plot, fitted", largerView);
    await check("a view wider than the page takes its scale from the width", wideViewScalesFromTheWidth);
    await check("a reload mid-plot and a late tab show the whole picture", reloadMidPlot);
    await check("thinning leaves a watching tab's and a late tab's picture as they were", thinningLeavesThePicture);
    await check("a client that stops reading does not hold the drawing up", stalledClient);
    await demos();
  }
  await browser.close();
  const failed = results.filter((r) => !r).length;
  console.log(failed ? failed + " of " + results.length + " checks failed" : "all " + results.length + " checks passed");
  if (!failed && !process.env.PLT_BROWSER_KEEP) fs.rmSync(work, { recursive: true, force: true });
  else console.log("# kept for a look: " + work);
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.log("not ok - " + e.stack);
  process.exit(1);
});
