// The dashboard's script: keeps the page live, draws the plot, and sends the fault form.
// Every section's HTML comes from the tracker, escaped there; the script only swaps it in and builds
// the plot from numbers.
(function () {
  'use strict';

  var POLL_MS = 1000;
  var SVG = 'http://www.w3.org/2000/svg';
  var COLORS = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b', '#e377c2'];

  var body = document.body;
  var version = body.getAttribute('data-version');
  var closedTimelines = {};

  function setLiveState(text, ok) {
    var state = document.getElementById('live-state');
    state.textContent = text;
    state.className = ok ? 'ok' : 'down';
  }

  function rememberTimelines() {
    var timelines = document.querySelectorAll('details.timeline');
    for (var i = 0; i < timelines.length; ++i) {
      closedTimelines[timelines[i].getAttribute('data-timeline')] = !timelines[i].open;
    }
  }

  function restoreTimelines() {
    var timelines = document.querySelectorAll('details.timeline');
    for (var i = 0; i < timelines.length; ++i) {
      if (closedTimelines[timelines[i].getAttribute('data-timeline')]) timelines[i].open = false;
    }
  }

  function svgElement(name, attributes, text) {
    var element = document.createElementNS(SVG, name);
    for (var key in attributes) element.setAttribute(key, String(attributes[key]));
    if (text !== undefined) element.textContent = text;
    return element;
  }

  function timeLabel(ms) {
    return new Date(ms).toISOString().substring(11, 19);
  }

  // One chart: a frame, the axes' end labels, and what `draw` adds with the scales it is given.
  function chart(svg, left, title, xRange, yMax, draw) {
    var width = 420, height = 200, top = 24;
    var x = function (t) { return left + 40 + (xRange[1] > xRange[0] ? (t - xRange[0]) / (xRange[1] - xRange[0]) : 0.5) * (width - 50); };
    var y = function (v) { return top + height - (yMax > 0 ? v / yMax : 0) * height; };
    svg.appendChild(svgElement('text', {x: left + 40, y: 14, 'class': 'chart-title'}, title));
    svg.appendChild(svgElement('rect', {x: left + 40, y: top, width: width - 50, height: height, 'class': 'frame'}));
    svg.appendChild(svgElement('text', {x: left + 34, y: top + 8, 'text-anchor': 'end'}, String(yMax)));
    svg.appendChild(svgElement('text', {x: left + 34, y: top + height, 'text-anchor': 'end'}, '0'));
    svg.appendChild(svgElement('text', {x: left + 40, y: top + height + 16}, timeLabel(xRange[0])));
    svg.appendChild(svgElement('text', {x: left + width - 10, y: top + height + 16, 'text-anchor': 'end'}, timeLabel(xRange[1])));
    draw(x, y);
  }

  function drawPlot(plot) {
    var area = document.getElementById('plot');
    while (area.firstChild) area.removeChild(area.firstChild);
    var players = (plot && plot.players) || [];
    var times = [], maxSeconds = 0, maxLevel = 0;
    players.forEach(function (p) {
      p.seconds.forEach(function (point) { times.push(point[0]); maxSeconds = Math.max(maxSeconds, point[1]); });
      p.steps.forEach(function (step) { times.push(step[0]); maxLevel = Math.max(maxLevel, step[1]); });
    });
    if (times.length === 0) {
      var empty = document.createElement('p');
      empty.className = 'empty';
      empty.textContent = 'Nothing to plot yet: no session or level step has arrived.';
      area.appendChild(empty);
      return;
    }
    var xRange = [Math.min.apply(null, times), Math.max.apply(null, times)];
    var svg = svgElement('svg', {id: 'plot-svg', viewBox: '0 0 900 260', role: 'img',
                                  'aria-label': 'Session seconds and level progress over time'});
    chart(svg, 0, 'Session seconds (summed)', xRange, maxSeconds, function (x, y) {
      players.forEach(function (p, index) {
        if (!p.seconds.length) return;
        // A step line: the sum stays until the next entry arrives, then rises by its seconds.
        var points = [], previous = 0;
        p.seconds.forEach(function (point) {
          points.push(x(point[0]).toFixed(1) + ',' + y(previous).toFixed(1));
          points.push(x(point[0]).toFixed(1) + ',' + y(point[1]).toFixed(1));
          previous = point[1];
        });
        svg.appendChild(svgElement('polyline', {points: points.join(' '), 'class': 'session-line',
                                                'data-player': p.player, stroke: COLORS[index % COLORS.length]}));
      });
    });
    chart(svg, 450, 'Level steps (filled: succeeded)', xRange, maxLevel, function (x, y) {
      players.forEach(function (p, index) {
        var color = COLORS[index % COLORS.length];
        p.steps.forEach(function (step) {
          svg.appendChild(svgElement('circle', {cx: x(step[0]).toFixed(1), cy: y(step[1]).toFixed(1), r: 4,
                                                'class': 'level-step', 'data-player': p.player, stroke: color,
                                                fill: step[2] === 1 ? color : 'white'}));
        });
      });
    });
    players.forEach(function (p, index) {
      svg.appendChild(svgElement('text', {x: 40 + index * 110, y: 254, fill: COLORS[index % COLORS.length]},
                                 'player ' + p.player));
    });
    area.appendChild(svg);
  }

  function applyUpdate(data) {
    if (!data.changed) return;
    rememberTimelines();
    for (var name in data.sections) {
      var section = document.getElementById(name);
      if (section) section.innerHTML = data.sections[name];
    }
    restoreTimelines();
    drawPlot(data.plot);
    version = data.version;
    body.setAttribute('data-version', version);
  }

  function poll() {
    fetch('/dev/dashboard.json?version=' + encodeURIComponent(version), {cache: 'no-store'})
      .then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.json();
      })
      .then(function (data) {
        setLiveState('live', true);
        applyUpdate(data);
      })
      .catch(function () { setLiveState('tracker not answering', false); })
      .then(function () { setTimeout(poll, POLL_MS); });
  }

  // The fault form: empty inputs are left out; the tracker checks every value and says what is wrong.
  function faultFromForm(form) {
    var fault = {};
    ['httpStatus', 'serverReturnCode', 'delaySeconds', 'stallSeconds', 'cutBodyAfter', 'count'].forEach(function (name) {
      var text = form.elements[name].value.trim();
      if (text !== '') fault[name] = Number(text);
    });
    var contentType = form.elements.contentType.value.trim();
    if (contentType !== '') fault.contentType = contentType;
    if (form.elements.useBody.checked) fault.body = form.elements.body.value;
    if (form.elements.dropConnection.checked) fault.dropConnection = true;
    if (form.elements.resetConnection.checked) fault.resetConnection = true;
    return fault;
  }

  function showMessage(text, ok) {
    var message = document.getElementById('fault-message');
    message.textContent = text;
    message.className = ok ? 'ok' : 'refused';
  }

  function send(method, path, payload) {
    var options = {method: method, headers: {'Content-Type': 'application/json'}};
    if (payload !== undefined) options.body = JSON.stringify(payload);
    return fetch(path, options).then(function (response) {
      return response.json().then(function (answer) { return {ok: response.ok, answer: answer}; });
    });
  }

  var form = document.getElementById('fault-form');
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var endpoint = form.elements.endpoint.value;
    send('POST', '/dev/faults/' + endpoint, faultFromForm(form))
      .then(function (result) {
        if (result.ok) {
          showMessage('Fault set on ' + endpoint + ': ' + result.answer.fault, true);
        } else {
          showMessage('Refused: ' + result.answer.error, false);
        }
      })
      .catch(function () { showMessage('The tracker did not answer.', false); });
  });
  document.getElementById('clear-all-faults').addEventListener('click', function () {
    send('DELETE', '/dev/faults').then(function () { showMessage('Every fault is cleared.', true); });
  });
  document.getElementById('faults').addEventListener('click', function (event) {
    var button = event.target.closest('button.clear-fault');
    if (!button) return;
    var endpoint = button.getAttribute('data-endpoint');
    send('DELETE', '/dev/faults/' + endpoint).then(function () { showMessage('Cleared the fault on ' + endpoint + '.', true); });
  });

  drawPlot(JSON.parse(document.getElementById('plot-data').textContent));
  // A page of older requests stays as it was loaded; the newest view follows the tracker.
  if (!body.hasAttribute('data-paged')) setTimeout(poll, POLL_MS);
})();
