'use strict';
// The page: the token from the address's fragment or asked once, kept in
// localStorage; the live view as a streamed fetch of JSON lines; commands,
// the playlist and new entries through the JSON API.

const COLUMNS = 18;
const ROWS = 5;
const LIT = 'rgb(255,64,40)';
const DARK = 'rgb(58,24,20)';
const TOKEN_KEY = 'led-matrix-token';

let token = null;
let state = null;
let playlist = null;
let liveGeneration = 0;

const $ = (id) => document.getElementById(id);

function takeTokenFromAddress() {
  const match = location.hash.match(/token=([^&]+)/);
  if (match) {
    localStorage.setItem(TOKEN_KEY, decodeURIComponent(match[1]));
    history.replaceState(null, '', location.pathname);
  }
  token = localStorage.getItem(TOKEN_KEY);
}

function askForToken(message) {
  localStorage.removeItem(TOKEN_KEY);
  token = null;
  $('app').hidden = true;
  $('login').hidden = false;
  $('login-error').textContent = message || '';
  ++liveGeneration;
}

class ApiError extends Error {}

async function api(path, options = {}) {
  const headers = Object.assign({}, options.headers || {}, { Authorization: 'Bearer ' + token });
  const response = await fetch('/api/v1/' + path, Object.assign({}, options, { headers }));
  if (response.status === 401) {
    askForToken('Der Zugangsschlüssel stimmt nicht.');
    throw new ApiError('Der Zugangsschlüssel stimmt nicht.');
  }
  const body = await response.json().catch(() => ({}));
  if (!response.ok) throw new ApiError(body.error || ('Fehler ' + response.status));
  return { body, response };
}

function drawColumns(canvas, columns) {
  const context = canvas.getContext('2d');
  const cell = canvas.width / COLUMNS;
  context.fillStyle = '#101012';
  context.fillRect(0, 0, canvas.width, canvas.height);
  for (let c = 0; c < COLUMNS; ++c) {
    for (let r = 0; r < ROWS; ++r) {
      context.fillStyle = (columns[c] >> r) & 1 ? LIT : DARK;
      context.beginPath();
      context.arc(cell * (c + 0.5), cell * (r + 0.5), cell * 0.4, 0, 2 * Math.PI);
      context.fill();
    }
  }
  canvas.dataset.columns = columns.join(',');
}

function showState(next) {
  state = next;
  const entry = state.entryIndex >= 0
    ? (state.entryIndex + 1) + ' von ' + state.entryCount + ': ' + state.entryName
    : 'noch keiner (' + state.entryCount + ' in der Playlist)';
  $('entry').textContent = entry;
  $('title').textContent = state.title || '–';
  $('frame').textContent = state.frameCount > 0 ? (state.frame + 1) + ' von ' + state.frameCount : '–';
  $('card').textContent = state.cardState || '–';
  $('last-error').textContent = state.lastError
    ? state.lastError + ' (' + new Date(state.lastErrorTime).toLocaleString('de-DE') + ')'
    : 'keiner';
  $('halt').textContent = state.status === 'paused' ? 'Weiter' : 'Halt';
  document.body.dataset.status = state.status;
  markPlaying();
  if (playlist && state.entryCount !== playlist.entries.length) loadPlaylist();
}

async function watchLive() {
  const generation = ++liveGeneration;
  while (generation === liveGeneration) {
    try {
      const response = await fetch('/api/v1/events', { headers: { Authorization: 'Bearer ' + token } });
      if (response.status === 401) return askForToken('Der Zugangsschlüssel stimmt nicht.');
      if (!response.ok) throw new Error('live view ' + response.status);
      $('connection').textContent = 'live';
      $('connection').classList.add('live');
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      let text = '';
      for (;;) {
        const { value, done } = await reader.read();
        if (done || generation !== liveGeneration) break;
        text += decoder.decode(value, { stream: true });
        let end;
        while ((end = text.indexOf('\n')) >= 0) {
          const line = JSON.parse(text.slice(0, end));
          text = text.slice(end + 1);
          drawColumns($('matrix'), line.matrix);
          showState(line.state);
        }
      }
    } catch (error) {
      // The connection broke; it is made again below.
    }
    $('connection').textContent = 'getrennt';
    $('connection').classList.remove('live');
    await new Promise((resolve) => setTimeout(resolve, 2000));
  }
}

async function command(path) {
  $('command-error').textContent = '';
  try {
    const { body } = await api(path, { method: 'POST' });
    showState(body);
  } catch (error) {
    $('command-error').textContent = error.message;
  }
}

function markPlaying() {
  for (const item of $('playlist').children) {
    item.classList.toggle('playing', state !== null && Number(item.dataset.index) === state.entryIndex);
  }
}

function entryButton(caption, label, action) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = caption;
  button.title = label;
  button.setAttribute('aria-label', label);
  button.addEventListener('click', action);
  return button;
}

function showPlaylist(next) {
  playlist = next;
  $('playlist-name').textContent = playlist.name ? '„' + playlist.name + '“' : '';
  const list = $('playlist');
  list.replaceChildren();
  const count = playlist.entries.length;
  for (const entry of playlist.entries) {
    const item = document.createElement('li');
    item.dataset.index = entry.index;
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = (entry.index + 1) + '. ' + entry.name;
    name.title = entry.path;
    item.append(name,
      entryButton('▶', 'Ab hier spielen', () => command('entries/' + entry.index + '/play')),
      entryButton('↑', 'Nach oben', () => move(entry.index, -1)),
      entryButton('↓', 'Nach unten', () => move(entry.index, 1)),
      entryButton('✕', 'Entfernen', () => remove(entry.index)));
    item.children[2].disabled = entry.index === 0;
    item.children[3].disabled = entry.index === count - 1;
    list.append(item);
  }
  markPlaying();
}

async function loadPlaylist() {
  try {
    const { body } = await api('playlist');
    $('playlist-error').textContent = '';
    showPlaylist(body);
  } catch (error) {
    $('playlist-error').textContent = error.message;
  }
}

async function edit(path, options) {
  $('playlist-error').textContent = '';
  try {
    const headers = Object.assign({ 'If-Match': '"' + playlist.version + '"' }, options.headers || {});
    const { body } = await api(path, Object.assign({}, options, { headers }));
    showPlaylist(body);
  } catch (error) {
    $('playlist-error').textContent = error.message;
    loadPlaylist();
  }
}

function move(index, by) {
  const order = playlist.entries.map((entry) => entry.index);
  [order[index], order[index + by]] = [order[index + by], order[index]];
  edit('playlist/order', {
    method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ order }),
  });
}

function remove(index) {
  if (!confirm('„' + playlist.entries[index].name + '“ aus der Playlist entfernen?')) return;
  edit('playlist/entries/' + index, { method: 'DELETE' });
}

function pictureChosen() {
  return document.querySelector('input[name=kind]:checked').value === 'picture';
}

// The order as the API takes it: JSON for a text, a form for a picture.
function orderRequest() {
  const entry = new FormData($('entry-form'));
  if (pictureChosen()) {
    const form = new FormData($('picture-form'));
    if (!form.get('picture') || !form.get('picture').name) throw new ApiError('Bitte eine Datei wählen.');
    for (const field of ['invert', 'dither']) if (!form.has(field)) form.set(field, 'false');
    if (entry.get('name')) form.set('name', entry.get('name'));
    form.set('replay', entry.get('replay') || '0');
    return { method: 'POST', body: form };
  }
  const text = new FormData($('text-form'));
  const order = { text: text.get('text'), stepMs: Number(text.get('stepMs')), replay: Number(entry.get('replay') || 0) };
  if (!order.text) throw new ApiError('Bitte einen Text eingeben.');
  if (entry.get('name')) order.name = entry.get('name');
  return { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(order) };
}

async function preview() {
  $('add-status').textContent = 'Vorschau wird berechnet …';
  try {
    const { body } = await api('preview', orderRequest());
    const strip = $('filmstrip');
    strip.replaceChildren();
    for (const frame of body.frames) {
      const canvas = document.createElement('canvas');
      canvas.width = 108;
      canvas.height = 30;
      canvas.title = frame.durationMs + ' ms';
      drawColumns(canvas, frame.columns);
      strip.append(canvas);
    }
    $('add-status').textContent = body.total + (body.total === 1 ? ' Bild' : ' Bilder')
      + (body.total > body.frames.length ? ', die ersten ' + body.frames.length + ' gezeigt' : '');
  } catch (error) {
    $('add-status').textContent = error.message;
  }
}

async function add() {
  $('add-status').textContent = 'Wird hinzugefügt …';
  try {
    const { body } = await api('playlist/entries', orderRequest());
    $('add-status').textContent = '„' + body.entry.name + '“ ist Eintrag ' + (body.entry.index + 1) + '.';
    showPlaylist(body.playlist);
  } catch (error) {
    $('add-status').textContent = error.message;
  }
}

function start() {
  $('login').hidden = true;
  $('app').hidden = false;
  watchLive();
  loadPlaylist();
}

document.addEventListener('DOMContentLoaded', () => {
  $('login-form').addEventListener('submit', (event) => {
    event.preventDefault();
    token = $('token-input').value.trim();
    localStorage.setItem(TOKEN_KEY, token);
    start();
  });
  $('play').addEventListener('click', () => command('play'));
  $('halt').addEventListener('click', () => command(state && state.status === 'paused' ? 'play' : 'pause'));
  $('stop').addEventListener('click', () => command('stop'));
  $('previous').addEventListener('click', () => command('previous'));
  $('next').addEventListener('click', () => command('next'));
  $('preview').addEventListener('click', preview);
  $('add').addEventListener('click', add);
  for (const radio of document.querySelectorAll('input[name=kind]')) {
    radio.addEventListener('change', () => {
      $('text-form').hidden = pictureChosen();
      $('picture-form').hidden = !pictureChosen();
      $('filmstrip').replaceChildren();
    });
  }
  drawColumns($('matrix'), new Array(COLUMNS).fill(0));
  takeTokenFromAddress();
  if (token) start();
  else askForToken('');
  // The playlist file may change from elsewhere (led-matrix-movie, an editor).
  setInterval(() => { if (token) loadPlaylist(); }, 5000);
});
