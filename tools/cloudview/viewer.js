// cloudview's page script: the stars in 3-D, two charts and the controls, with no library.
//
// The run is the JSON block #rundata that cloudview wrote:
//   times[k]      time of snapshot k
//   pos[k]        x, y, z of every star in turn (null where the file shows asterisks)
//   cls[k][i]     star i's step, an index into `classes` (the step fields, shortest first)
//   counts[k][c]  how many stars hold step class c
//   radii[k]      the Lagrangian radii of 10, 30, 50, 70 and 90 % of the mass
//   stars         stars per snapshot
// The fragment picks the snapshot shown first (#frame=12) and runs the page's self-check
// (#selftest), which writes its verdict into the element #selftest.
'use strict';
(() => {
  const params = new Map(
    location.hash.slice(1).split('&').filter(Boolean).map((p) => {
      const [key, value = ''] = p.split('=');
      return [key, value];
    }),
  );
  const problems = [];
  if (params.has('selftest')) {
    addEventListener('error', (e) => problems.push(`error: ${e.message}`));
    addEventListener('unhandledrejection', (e) => problems.push(`unhandled rejection: ${e.reason}`));
    const plain = console.error.bind(console);
    console.error = (...args) => {
      problems.push(`console.error: ${args.join(' ')}`);
      plain(...args);
    };
  }

  const run = JSON.parse(document.getElementById('rundata').textContent);
  const last = run.times.length - 1;
  const $ = (id) => document.getElementById(id);
  const view = $('view');
  const radiiCanvas = $('radii');
  const stepsCanvas = $('steps');
  const slider = $('slider');
  const play = $('play');
  const speed = $('speed');
  const clamp = (x, lo, hi) => Math.min(hi, Math.max(lo, x));

  const stageColour = [11, 16, 32];
  const paperColour = [255, 255, 255];
  const rgb = (c) => `rgb(${c.join(',')})`;
  // Short steps hot, long steps cold, the same colours on the stage and in the steps chart: an
  // ordered palette that stays distinct from one class to the next and bright on the dark stage.
  const palette = ['#e8414f', '#f46d43', '#fdae61', '#fee08b', '#e6f598', '#abdda4', '#66c2a5', '#3ca0d8', '#8f7ff0'];
  const classColour = run.classes.map((_, c) => {
    const n = run.classes.length;
    if (n > palette.length) return `hsl(${Math.round(360 - (300 * c) / (n - 1))}, 80%, 62%)`;
    return palette[n > 1 ? Math.round((c * (palette.length - 1)) / (n - 1)) : 6];
  });
  const radiiColour = ['#b2182b', '#ef8a62', '#7f7f7f', '#67a9cf', '#2166ac'];
  const radiiLabel = ['10 %', '30 %', '50 %', '70 %', '90 %'];

  // The scene's scale: the farthest coordinate of the first snapshot (the cloud's radius).
  let extent = 0;
  for (const x of run.pos[0]) if (x !== null) extent = Math.max(extent, Math.abs(x));
  if (!(extent > 0)) extent = 1;
  let radiusTop = 0;
  for (const r of run.radii) for (const x of r) if (Number.isFinite(x)) radiusTop = Math.max(radiusTop, x);
  radiusTop = radiusTop > 0 ? radiusTop * 1.05 : 1;

  const state = { frame: 0, yaw: 0.6, pitch: 0.35, zoom: 1, playing: false, timer: 0 };

  // Sizes a canvas's pixels to its box on the screen; drawing then works in CSS pixels.
  function fit(canvas) {
    const dpr = window.devicePixelRatio || 1;
    const w = canvas.clientWidth;
    const h = canvas.clientHeight;
    const pw = Math.max(1, Math.round(w * dpr));
    const ph = Math.max(1, Math.round(h * dpr));
    if (canvas.width !== pw || canvas.height !== ph) {
      canvas.width = pw;
      canvas.height = ph;
    }
    const g = canvas.getContext('2d');
    g.setTransform(dpr, 0, 0, dpr, 0, 0);
    return { g, w, h };
  }

  // Screen position, depth (toward the viewer) and perspective factor of a point: a turn about
  // the vertical axis (yaw), then about the horizontal one (pitch), seen from 4 radii away.
  function project(x, y, z, w, h) {
    const cy = Math.cos(state.yaw);
    const sy = Math.sin(state.yaw);
    const cp = Math.cos(state.pitch);
    const sp = Math.sin(state.pitch);
    const x1 = cy * x + sy * z;
    const z1 = -sy * x + cy * z;
    const y2 = cp * y - sp * z1;
    const z2 = sp * y + cp * z1;
    const camera = 4 * extent;
    const persp = camera / (camera - z2);
    const scale = (Math.min(w, h) / (2.4 * extent)) * state.zoom * persp;
    return [w / 2 + x1 * scale, h / 2 - y2 * scale, z2, persp];
  }

  function drawView() {
    const { g, w, h } = fit(view);
    g.fillStyle = rgb(stageColour);
    g.fillRect(0, 0, w, h);
    g.lineWidth = 1;
    const axes = [[1, 0, 0, '#8a4040'], [0, 1, 0, '#408a50'], [0, 0, 1, '#40589a']];
    for (const [ax, ay, az, colour] of axes) {
      const a = project(-ax * extent, -ay * extent, -az * extent, w, h);
      const b = project(ax * extent, ay * extent, az * extent, w, h);
      g.strokeStyle = colour;
      g.beginPath();
      g.moveTo(a[0], a[1]);
      g.lineTo(b[0], b[1]);
      g.stroke();
    }
    const pos = run.pos[state.frame];
    const cls = run.cls[state.frame];
    const stars = [];
    for (let i = 0; i < cls.length; i++) {
      const [x, y, z] = [pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]];
      if (x === null || y === null || z === null) continue;
      const s = project(x, y, z, w, h);
      if (s[3] > 0 && s[3] < 20) stars.push([s, cls[i]]); // not behind or at the camera
    }
    stars.sort((a, b) => a[0][2] - b[0][2]); // the farthest first
    const size = 3 * Math.sqrt(state.zoom);
    for (const [[sx, sy, , persp], c] of stars) {
      g.fillStyle = classColour[c];
      g.beginPath();
      g.arc(sx, sy, Math.max(1.5, size * persp), 0, 2 * Math.PI);
      g.fill();
    }
  }

  // About five round values between lo and hi.
  function ticks(lo, hi) {
    const raw = (hi - lo) / 5;
    const unit = 10 ** Math.floor(Math.log10(raw));
    const step = [1, 2, 5, 10].map((m) => m * unit).find((s) => s >= raw);
    const out = [];
    for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push(+v.toFixed(10));
    return out;
  }

  // A chart against time: white paper, `plot` drawing in data coordinates inside the axes, round
  // ticks, and a dark cursor at the time shown. Returns the plot's box.
  function chart(canvas, ytop, plot) {
    const { g, w, h } = fit(canvas);
    g.fillStyle = rgb(paperColour);
    g.fillRect(0, 0, w, h);
    const box = { left: 46, right: w - 12, top: 10, bottom: h - 24 };
    const t0 = run.times[0];
    const t1 = last > 0 ? run.times[last] : t0 + 1;
    const X = (t) => box.left + ((t - t0) / (t1 - t0)) * (box.right - box.left);
    const Y = (v) => box.bottom - (v / ytop) * (box.bottom - box.top);
    g.save();
    g.beginPath();
    g.rect(box.left, box.top, box.right - box.left, box.bottom - box.top);
    g.clip();
    plot(g, X, Y, box);
    g.restore();

    g.strokeStyle = '#1d2430';
    g.lineWidth = 1;
    g.beginPath();
    g.moveTo(box.left, box.top);
    g.lineTo(box.left, box.bottom);
    g.lineTo(box.right, box.bottom);
    g.stroke();
    g.fillStyle = '#5b6678';
    g.font = '11px system-ui, sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'top';
    for (const t of ticks(t0, t1)) g.fillText(String(t), X(t), box.bottom + 5);
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    for (const v of ticks(0, ytop)) g.fillText(String(v), box.left - 5, Y(v));
    g.textAlign = 'right';
    g.textBaseline = 'bottom';
    g.fillText('time', box.right, box.bottom - 2);

    const x = X(run.times[state.frame]);
    g.strokeStyle = '#1d2430';
    g.lineWidth = 2;
    g.beginPath();
    g.moveTo(x, box.top);
    g.lineTo(x, box.bottom);
    g.stroke();
    return box;
  }

  function drawRadii() {
    return chart(radiiCanvas, radiusTop, (g, X, Y, box) => {
      g.lineWidth = 1.5;
      radiiColour.forEach((colour, f) => {
        g.strokeStyle = colour;
        g.fillStyle = colour;
        g.beginPath();
        run.radii.forEach((r, k) => (k ? g.lineTo(X(run.times[k]), Y(r[f])) : g.moveTo(X(run.times[k]), Y(r[f]))));
        g.stroke();
        if (last === 0) g.fillRect(X(run.times[0]) - 2, Y(run.radii[0][f]) - 2, 4, 4);
        g.textAlign = 'left';
        g.textBaseline = 'top';
        g.font = '11px system-ui, sans-serif';
        g.fillText(radiiLabel[f], box.left + 8 + 40 * f, box.top + 2);
      });
    });
  }

  // Stacked bars, one per snapshot: the stars of each step class, shortest steps at the bottom.
  function drawSteps() {
    return chart(stepsCanvas, run.stars, (g, X, Y, box) => {
      const width = Math.max(1, (box.right - box.left) / (last + 1));
      run.counts.forEach((counts, k) => {
        const x = X(run.times[k]) - width / 2;
        let below = 0;
        counts.forEach((n, c) => {
          if (!n) return;
          g.fillStyle = classColour[c];
          g.fillRect(x, Y(below + n), width + 0.5, Y(below) - Y(below + n));
          below += n;
        });
      });
    });
  }

  function drawLegend() {
    const counts = run.counts[state.frame];
    const items = run.classes.map((step, c) => {
      const li = document.createElement('li');
      li.style.setProperty('--swatch', classColour[c]);
      li.textContent = `step ${step}: ${counts[c]}`;
      return li;
    });
    $('legend').replaceChildren(...items);
  }

  const boxes = {};
  function drawAll() {
    drawView();
    boxes.radii = drawRadii();
    boxes.steps = drawSteps();
    drawLegend();
    $('clock').textContent = `time ${run.times[state.frame].toFixed(3)}  ·  snapshot ${state.frame + 1} of ${last + 1}`;
  }

  function show(k) {
    state.frame = clamp(Math.round(k) || 0, 0, last);
    slider.value = String(state.frame);
    drawAll();
  }

  // Playing steps one snapshot per tick, at the chosen number of snapshots a second.
  function tick() {
    if (!state.playing) return;
    show(state.frame + 1);
    if (state.frame >= last) {
      setPlaying(false);
      return;
    }
    state.timer = setTimeout(tick, 1000 / Number(speed.value));
  }

  function setPlaying(on) {
    clearTimeout(state.timer);
    if (on && state.frame >= last) show(0);
    state.playing = on && last > 0;
    play.textContent = state.playing ? 'Pause' : 'Play';
    if (state.playing) state.timer = setTimeout(tick, 1000 / Number(speed.value));
  }

  function showSpeed() {
    $('speedtext').textContent = `${speed.value} snapshots/s`;
  }

  slider.max = String(last);
  slider.addEventListener('input', () => show(Number(slider.value)));
  play.addEventListener('click', () => setPlaying(!state.playing));
  speed.addEventListener('input', showSpeed);
  let drag = null;
  view.addEventListener('pointerdown', (e) => {
    drag = [e.clientX, e.clientY];
    view.setPointerCapture(e.pointerId);
  });
  view.addEventListener('pointermove', (e) => {
    if (!drag) return;
    state.yaw += (e.clientX - drag[0]) * 0.01;
    state.pitch = clamp(state.pitch + (e.clientY - drag[1]) * 0.01, -1.55, 1.55);
    drag = [e.clientX, e.clientY];
    drawView();
  });
  const release = () => {
    drag = null;
  };
  view.addEventListener('pointerup', release);
  view.addEventListener('pointercancel', release);
  view.addEventListener(
    'wheel',
    (e) => {
      e.preventDefault();
      state.zoom = clamp(state.zoom * Math.exp(-e.deltaY * 0.001), 0.2, 50);
      drawView();
    },
    { passive: false },
  );
  addEventListener('keydown', (e) => {
    if (e.target === slider || e.target === speed) return;
    if (e.key === ' ') {
      e.preventDefault();
      setPlaying(!state.playing);
    } else if (e.key === 'ArrowRight') {
      show(state.frame + 1);
    } else if (e.key === 'ArrowLeft') {
      show(state.frame - 1);
    }
  });
  addEventListener('resize', drawAll);
  showSpeed();
  show(Number(params.get('frame') || 0));

  if (params.has('selftest')) selftest();

  // The page checks itself: every canvas drew, moving the slider changes the picture, playing
  // advances the snapshots, nothing was fetched, and no error was raised on the way.
  function selftest() {
    const verdict = $('selftest');
    const pixels = (canvas, box) => {
      const dpr = canvas.width / canvas.clientWidth;
      const b = box || { left: 0, top: 0, right: canvas.clientWidth, bottom: canvas.clientHeight };
      const x = Math.round((b.left + 3) * dpr);
      const y = Math.round((b.top + 3) * dpr);
      const w = Math.max(1, Math.round((b.right - b.left - 6) * dpr));
      const h = Math.max(1, Math.round((b.bottom - b.top - 6) * dpr));
      // Read through a copy made for reading, which keeps the browser from warning about it.
      const copy = document.createElement('canvas');
      copy.width = w;
      copy.height = h;
      const g = copy.getContext('2d', { willReadFrequently: true });
      g.drawImage(canvas, x, y, w, h, 0, 0, w, h);
      return { data: g.getImageData(0, 0, w, h).data, w, h };
    };
    const ink = (p, background) => {
      let n = 0;
      for (let i = 0; i < p.data.length; i += 4) {
        const d = Math.abs(p.data[i] - background[0]) + Math.abs(p.data[i + 1] - background[1]) + Math.abs(p.data[i + 2] - background[2]);
        if (d > 30) n++;
      }
      return n;
    };
    const changed = (a, b) => {
      let n = 0;
      for (let i = 0; i < a.data.length; i += 4) if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) n++;
      return n;
    };
    const expect = (ok, what) => {
      if (!ok) problems.push(what);
    };
    const finish = () => {
      const fetched = performance.getEntriesByType('resource').map((r) => r.name);
      expect(fetched.length === 0, `the page fetched ${fetched.join(', ')}`);
      verdict.textContent = problems.length ? `selftest failed: ${problems.join(' | ')}` : 'selftest passed';
      verdict.hidden = false;
    };
    try {
      show(0);
      const view0 = pixels(view);
      const radii0 = pixels(radiiCanvas, boxes.radii);
      const chart0 = pixels(radiiCanvas);
      const steps0 = pixels(stepsCanvas, boxes.steps);
      // A chart whose curves drew has far more ink inside its axes than its cursor alone.
      const enough = (p) => 2 * (p.w + p.h);
      expect(ink(view0, stageColour) > 40, 'the stars did not draw');
      expect(ink(radii0, paperColour) > enough(radii0), 'the Lagrangian radii chart is blank');
      expect(ink(steps0, paperColour) > enough(steps0), 'the steps chart is blank');
      expect(last > 0, 'the run has a single snapshot: nothing to move to');
      const clock0 = $('clock').textContent;
      slider.value = String(last);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      expect(state.frame === last, 'the slider did not select the last snapshot');
      expect($('clock').textContent !== clock0, 'the clock did not change with the slider');
      expect(changed(view0, pixels(view)) > 40, 'the stars did not move with the slider');
      expect(changed(chart0, pixels(radiiCanvas)) > 0, 'the chart cursor did not move');
      show(0);
      play.click();
      setTimeout(() => {
        expect(state.frame > 0, 'playing did not advance the snapshots');
        if (state.playing) play.click();
        expect(!state.playing, 'pause did not stop the play');
        finish();
      }, 800);
    } catch (e) {
      problems.push(`exception: ${e && e.stack ? e.stack : e}`);
      finish();
    }
  }
})();
