// The plot window's page.  The program sends binary messages of drawing
// records (window/web.h has the layout); they are drawn into an off-screen
// canvas, which is copied to the visible one when a record says the
// picture is to be shown, as a window shows its off-screen surface at a
// flush.  Presses, releases, keys, the view's size and the close button go
// back as short binary messages.
"use strict";
(function () {
  const Lines = 1, Polyline = 2, Polygon = 3, Pen = 4, Color = 5, Background = 6, Erase = 7, Size = 8,
        Show = 9, Image = 10, Closed = 11;
  const view = document.getElementById("plot");
  const shown = view.getContext("2d", { alpha: false });
  const buffer = document.createElement("canvas");
  const ctx = buffer.getContext("2d", { alpha: false });
  const state = document.getElementById("state");
  const token = new URLSearchParams(location.search).get("token") || "";
  const pen = { width: 0, style: 0, color: "#ffffff", background: "#000000" };
  let socket = null;
  let pointer = { x: 0, y: 0 };
  let work = Promise.resolve();
  // For whoever watches the page (the tests): pictures shown and messages drawn.
  window.kestrel = { shows: 0, messages: 0, connected: false, closed: false, buffer };

  // The state of the connection, beside the close button, and in the title.
  function say(text) {
    state.textContent = text;
    state.style.display = text ? "block" : "none";
    document.title = text ? "PltLib (" + text + ")" : "PltLib";
  }

  function rgb(r, g, b) { return "rgb(" + r + "," + g + "," + b + ")"; }

  // A new size keeps what both sizes cover, as a window's surface does.
  function resize(w, h) {
    if (buffer.width === w && buffer.height === h) return;
    const old = document.createElement("canvas");
    old.width = buffer.width; old.height = buffer.height;
    old.getContext("2d").drawImage(buffer, 0, 0);
    buffer.width = w; buffer.height = h;
    ctx.fillStyle = pen.background;
    ctx.fillRect(0, 0, w, h);
    ctx.drawImage(old, 0, 0);
    view.width = w; view.height = h;
    fit();
    show();
  }

  // The drawing area fills the view it was drawn for.  In a view of
  // another size (a tab opened on a larger screen, a view resized before
  // the program draws again) the picture is scaled to fit inside it,
  // whole and centred, until the program draws at the view's size.
  function fit() {
    const w = view.width, h = view.height, vw = Math.max(1, window.innerWidth), vh = Math.max(1, window.innerHeight);
    const k = w === vw && h === vh ? 1 : Math.min(vw / w, vh / h);
    view.style.width = w * k + "px";
    view.style.height = h * k + "px";
    view.style.left = Math.floor((vw - w * k) / 2) + "px";
    view.style.top = Math.floor((vh - h * k) / 2) + "px";
  }

  function show() {
    shown.drawImage(buffer, 0, 0);
    window.kestrel.shows++;
  }

  function strokeStyle() {
    ctx.lineWidth = Math.max(1, pen.width);
    ctx.setLineDash(pen.style === 2 ? [3, 3] : []);
    ctx.lineCap = pen.style === 2 ? "butt" : "round";
    ctx.lineJoin = "round";
    ctx.strokeStyle = pen.style === 1 ? pen.background : pen.color;
  }

  // Positions are pixels; a pixel's centre is half a pixel in.
  function points(data, at, n, close) {
    ctx.beginPath();
    for (let i = 0; i < n; i++) {
      const x = data.getInt16(at + 4 * i, true) + 0.5, y = data.getInt16(at + 4 * i + 2, true) + 0.5;
      if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
    }
    if (close) ctx.closePath();
  }

  // Draws one message; an image record waits for its PNG to be decoded
  // before the records after it are drawn.
  async function draw(bytes) {
    const data = new DataView(bytes);
    let at = 0;
    while (at < data.byteLength) {
      const op = data.getUint8(at);
      if (op === Lines) {
        const n = data.getUint16(at + 1, true);
        strokeStyle();
        ctx.beginPath();
        for (let i = 0, p = at + 3; i < n; i++, p += 8) {
          ctx.moveTo(data.getInt16(p, true) + 0.5, data.getInt16(p + 2, true) + 0.5);
          ctx.lineTo(data.getInt16(p + 4, true) + 0.5, data.getInt16(p + 6, true) + 0.5);
        }
        ctx.stroke();
        at += 3 + 8 * n;
      } else if (op === Polyline || op === Polygon) {
        const n = data.getUint16(at + 1, true);
        if (op === Polygon) {
          points(data, at + 3, n, true);
          ctx.fillStyle = pen.color;
          ctx.fill("evenodd");
        }
        strokeStyle();
        points(data, at + 3, n, op === Polygon);
        ctx.stroke();
        at += 3 + 4 * n;
      } else if (op === Pen) {
        pen.width = data.getUint8(at + 1);
        pen.style = data.getUint8(at + 2);
        at += 3;
      } else if (op === Color || op === Background) {
        const c = rgb(data.getUint8(at + 1), data.getUint8(at + 2), data.getUint8(at + 3));
        if (op === Color) pen.color = c; else pen.background = c;
        at += 4;
      } else if (op === Erase || op === Size) {
        const w = data.getUint16(at + 1, true), h = data.getUint16(at + 3, true);
        if (op === Erase) {
          ctx.fillStyle = pen.background;
          ctx.fillRect(0, 0, w, h);
        } else {
          resize(Math.max(1, w), Math.max(1, h));
        }
        at += 5;
      } else if (op === Show) {
        requestAnimationFrame(show);
        at += 1;
      } else if (op === Image) {
        const n = data.getUint32(at + 1, true);
        const png = new Blob([new Uint8Array(bytes, at + 5, n)], { type: "image/png" });
        const picture = await createImageBitmap(png);
        ctx.drawImage(picture, 0, 0);
        picture.close();
        at += 5 + n;
      } else if (op === Closed) {
        // The last picture stays in the tab, all of it, for a look after the program.
        show();
        window.kestrel.closed = true;
        say("closed by the program");
        at += 1;
      } else {
        break;  // not from this program: the rest cannot be read
      }
    }
    window.kestrel.messages++;
  }

  function send(bytes) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(new Uint8Array(bytes).buffer);
  }
  function i16(v) { return [v & 255, (v >> 8) & 255]; }
  function u16(v) { return [v & 255, (v >> 8) & 255]; }

  function sendView() {
    send([1].concat(u16(Math.max(1, window.innerWidth)), u16(Math.max(1, window.innerHeight))));
  }

  // The pixel of the canvas, as a window reports it: whole pixels from the
  // top left of the drawing area.
  function pixel(e) {
    const r = view.getBoundingClientRect();
    return {
      x: Math.floor((e.clientX - r.left) * view.width / Math.max(1, r.width)),
      y: Math.floor((e.clientY - r.top) * view.height / Math.max(1, r.height)),
    };
  }

  // Left 1, middle 2, right 3; left and right together read as the middle.
  function button(e) {
    const b = e.button === 0 ? 1 : e.button === 1 ? 2 : e.button === 2 ? 3 : 0;
    if ((b === 1 && (e.buttons & 2)) || (b === 3 && (e.buttons & 1))) return 2;
    return b;
  }

  view.addEventListener("mousedown", (e) => {
    const b = button(e), p = pixel(e);
    pointer = p;
    view.focus();
    if (b) send([2, b].concat(i16(p.x), i16(p.y)));
    e.preventDefault();
  });
  view.addEventListener("mouseup", (e) => {
    const b = button(e), p = pixel(e);
    if (b) send([3, b].concat(i16(p.x), i16(p.y)));
  });
  view.addEventListener("mousemove", (e) => { pointer = pixel(e); });
  view.addEventListener("contextmenu", (e) => e.preventDefault());

  // The codes the window layers give: the character typed when one byte
  // holds it (the key a program reads is one character), Enter 13,
  // Backspace 8, Tab 9, F10 377; Escape and other characters give nothing.
  window.addEventListener("keydown", (e) => {
    let code = 0;
    if (e.key === "Enter") code = 13;
    else if (e.key === "Backspace") code = 8;
    else if (e.key === "Tab") code = 9;
    else if (e.key === "F10") code = 377;
    else if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && e.key.charCodeAt(0) < 256) code = e.key.charCodeAt(0);
    if (!code) return;
    e.preventDefault();
    send([4].concat(u16(code), i16(pointer.x), i16(pointer.y)));
  });

  document.getElementById("close").addEventListener("click", () => send([5]));

  let resizing = 0;
  window.addEventListener("resize", () => {
    fit();
    clearTimeout(resizing);
    resizing = setTimeout(sendView, 100);
  });

  // A reload or a program between windows is not a close: the page comes
  // back when the program listens again.
  function connect() {
    const ws = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host +
                             location.pathname.replace(/[^/]*$/, "") + "socket?token=" + encodeURIComponent(token));
    ws.binaryType = "arraybuffer";
    ws.onopen = () => {
      socket = ws;
      window.kestrel.connected = true;
      window.kestrel.closed = false;
      say("");
      sendView();
    };
    ws.onmessage = (e) => {
      const bytes = e.data;
      work = work.then(() => draw(bytes)).catch(() => {});
    };
    ws.onclose = (e) => {
      if (socket === ws) socket = null;
      window.kestrel.connected = false;
      // The program keeps a few tabs: a newer one took this one's place,
      // and coming back by itself would only push out another.
      if (e.code === 1013) {
        window.kestrel.replaced = true;
        say("another tab took this one's place: reload to see the plot");
        return;
      }
      if (!window.kestrel.closed) say("waiting for the program");
      setTimeout(connect, 1000);
    };
  }
  connect();
})();
