// Drives the stand-in back-end's clinical notes hub with the official SignalR
// JavaScript client, so the server side is checked against a client nobody
// here wrote. Usage: node notes_hub_conformance.mjs <path-to-devserver>
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import * as signalR from "@microsoft/signalr";

const devserverPath = process.argv[2];
if (!devserverPath) {
  console.error("usage: node notes_hub_conformance.mjs <devserver>");
  process.exit(2);
}

const HUB = "signalr-hubs/notas-clinicas";
const CONTROL = "dev/hubs/notas-clinicas";
const NOTE_SEQUENCE = ["EstadoNota", "EtapasNota", "RazonamientoPaso", "NotaParcial", "CorreccionesListas", "NotaLista"];
// The demo therapist of the stand-in (devserver/README.md).
const DEMO_USER = "demo@halvora.app";
const DEMO_PASSWORD = "Halvora.demo-2026";

// The stand-in's clock starts at the tests' moment (tests/support/starting_moment.h:
// the same default, moved by HALVORA_TEST_MOMENT), so its demo practice is the
// same at any hour of the machine's clock.
const MOMENT = process.env.HALVORA_TEST_MOMENT || "2026-12-15T14:00:00Z";

function startDevServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(devserverPath, ["--port", "0", "--now", MOMENT], { stdio: ["ignore", "pipe", "inherit"] });
    child.once("error", reject);
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      const match = /^listening on (http:\/\/127\.0\.0\.1:\d+\/)$/.exec(line);
      if (!match) {
        child.kill();
        reject(new Error(`unexpected first line from the devserver: ${line}`));
        return;
      }
      resolve({ child, base: match[1] });
    });
  });
}

async function accessToken(base) {
  const form = new URLSearchParams({
    client_id: "Mivano_App",
    grant_type: "password",
    username: DEMO_USER,
    password: DEMO_PASSWORD,
    scope: "openid offline_access email profile roles Mivano",
  });
  const reply = await fetch(base + "connect/token", {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: form.toString(),
  });
  assert.equal(reply.status, 200, "the token endpoint answers");
  return (await reply.json()).access_token;
}

function waitFor(predicate, what, timeoutMs = 5000) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const timer = setInterval(() => {
      if (predicate()) {
        clearInterval(timer);
        resolve();
      } else if (Date.now() - started > timeoutMs) {
        clearInterval(timer);
        reject(new Error(`timed out waiting for ${what}`));
      }
    }, 10);
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  const { child, base } = await startDevServer();
  const token = await accessToken(base);
  const control = async (action, query = "", body = undefined) => {
    const reply = await fetch(`${base}${CONTROL}/${action}${query}`, {
      method: "POST",
      headers: { Authorization: `Bearer ${token}`, ...(body ? { "Content-Type": "text/plain" } : {}) },
      body,
    });
    assert.equal(reply.status, 204, `control ${action}`);
  };
  const serverState = async () => {
    const reply = await fetch(`${base}${CONTROL}/state`, { headers: { Authorization: `Bearer ${token}` } });
    assert.equal(reply.status, 200);
    return reply.json();
  };

  let tokenRequests = 0;
  const received = [];
  const build = (reconnectDelays) => {
    let builder = new signalR.HubConnectionBuilder()
      .withUrl(base + HUB, {
        accessTokenFactory: () => {
          tokenRequests += 1;
          return token;
        },
        transport: signalR.HttpTransportType.WebSockets,
      })
      .configureLogging(signalR.LogLevel.None);
    if (reconnectDelays) builder = builder.withAutomaticReconnect(reconnectDelays);
    const connection = builder.build();
    for (const target of [...NOTE_SEQUENCE, "NotaError", "RespuestaParcial"]) {
      connection.on(target, (...args) => received.push({ target, args }));
    }
    return connection;
  };

  const failures = [];
  const step = async (name, body) => {
    try {
      await body();
      console.log(`ok - ${name}`);
    } catch (error) {
      failures.push(name);
      console.log(`not ok - ${name}: ${error && error.stack ? error.stack : error}`);
    }
  };

  const connection = build([0, 200, 500]);
  const reconnecting = [];
  const reconnected = [];
  const closed = [];
  connection.onreconnecting((error) => reconnecting.push(error));
  connection.onreconnected((id) => reconnected.push(id));
  connection.onclose((error) => closed.push(error));

  try {
    await step("negotiate, WebSocket and handshake", async () => {
      await connection.start();
      assert.equal(connection.state, signalR.HubConnectionState.Connected);
      assert.ok(connection.connectionId, "a connection id");
      // This client asks for the token for negotiate and again for the WebSocket.
      assert.ok(tokenRequests >= 1);
      const state = await serverState();
      assert.deepEqual(state.connections.map((c) => c.connectionId), [connection.connectionId]);
    });

    await step("joining a session room answers and puts the connection in the group", async () => {
      const result = await connection.invoke("UnirseSesion", "s1");
      assert.equal(result ?? null, null);
      const state = await serverState();
      assert.deepEqual(state.connections[0].groups, ["sesion:s1"]);
    });

    await step("a scripted note generation arrives in order in the session room", async () => {
      received.length = 0;
      await control("sesiones/s1/generar");
      await waitFor(() => received.some((m) => m.target === "NotaLista"), "NotaLista");
      assert.deepEqual(received.map((m) => m.target), NOTE_SEQUENCE);
      assert.deepEqual(received[0].args, ["s1", 0]);
      const nota = received.at(-1).args[1];
      assert.equal(nota.sesionId, "s1");
      assert.equal(nota.estado, 3);
      assert.ok(Array.isArray(received[3].args[1]) && received[3].args[1].length > 0, "partial sections");
    });

    await step("a failed generation sends EstadoNota 5 and NotaError", async () => {
      received.length = 0;
      await control("sesiones/s1/generar", "?error=" + encodeURIComponent("Transcripción vacía"));
      await waitFor(() => received.some((m) => m.target === "NotaError"), "NotaError");
      assert.deepEqual(received.map((m) => [m.target, ...m.args]), [
        ["EstadoNota", "s1", 5],
        ["NotaError", "s1", "Transcripción vacía"],
      ]);
    });

    await step("leaving the room stops its messages", async () => {
      await connection.invoke("SalirSesion", "s1");
      const state = await serverState();
      assert.deepEqual(state.connections[0].groups, []);
      received.length = 0;
      await control("sesiones/s1/generar");
      await connection.invoke("UnirseConsulta", "p1"); // a round trip: anything sent before has arrived
      assert.deepEqual(received, []);
    });

    await step("consult rooms carry the assistant's answers", async () => {
      received.length = 0;
      const reply = await fetch(`${base}${CONTROL}/send`, {
        method: "POST",
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body: JSON.stringify({ group: "consulta:p1", target: "RespuestaParcial", arguments: ["m1", "Hola"] }),
      });
      assert.equal(reply.status, 204);
      await waitFor(() => received.length === 1, "RespuestaParcial");
      assert.deepEqual(received[0], { target: "RespuestaParcial", args: ["m1", "Hola"] });
    });

    await step("hub errors reach the caller", async () => {
      await assert.rejects(connection.invoke("NoExiste"), /Method does not exist/);
      await assert.rejects(connection.invoke("UnirseSesion"), /An id is required/);
      assert.equal(connection.state, signalR.HubConnectionState.Connected);
    });

    // This client expects every frame to end with a whole record (it does not
    // join records across frames, and the stand-in never splits them).
    await step("several records in one frame", async () => {
      received.length = 0;
      const rs = String.fromCharCode(0x1e);
      const a = JSON.stringify({ type: 1, target: "EstadoNota", arguments: ["s2", 1] });
      const b = JSON.stringify({ type: 1, target: "EstadoNota", arguments: ["s2", 2] });
      const ping = JSON.stringify({ type: 6 });
      await control("raw", "", a + rs + ping + rs + b + rs);
      await waitFor(() => received.length === 2, "two records");
      assert.deepEqual(received.map((m) => m.args[1]), [1, 2]);
    });

    await step("a dropped connection reconnects with a fresh token request", async () => {
      await connection.invoke("UnirseSesion", "s1");
      const firstId = connection.connectionId;
      const tokensBefore = tokenRequests;
      await control("drop");
      await waitFor(() => reconnected.length === 1, "reconnected");
      assert.equal(reconnecting.length, 1);
      assert.notEqual(connection.connectionId, firstId);
      assert.ok(tokenRequests > tokensBefore, "the token was asked again");
      // Rooms are per connection: a client rejoins after a reconnect.
      let state = await serverState();
      assert.deepEqual(state.connections[0].groups, []);
      await connection.invoke("UnirseSesion", "s1");
      state = await serverState();
      assert.deepEqual(state.connections[0].groups, ["sesion:s1"]);
    });

    await step("refused reconnect attempts are retried on the client's schedule", async () => {
      const negotiationsBefore = (await serverState()).negotiations;
      await control("refuse", "?count=2");
      await control("drop");
      await waitFor(() => reconnected.length === 2, "second reconnect", 8000);
      assert.equal((await serverState()).negotiations - negotiationsBefore, 3);
      assert.equal(connection.state, signalR.HubConnectionState.Connected);
    });

    await step("a close message without reconnect ends the connection with its error", async () => {
      await control("close", "?error=" + encodeURIComponent("Mantenimiento") + "&allowReconnect=false");
      await waitFor(() => closed.length === 1, "onclose");
      assert.match(String(closed[0]), /Mantenimiento/);
      assert.equal(connection.state, signalR.HubConnectionState.Disconnected);
    });

    await step("server pings keep a quiet client alive; without them it times out", async () => {
      const quiet = build(null);
      quiet.serverTimeoutInMilliseconds = 1000;
      quiet.keepAliveIntervalInMilliseconds = 200;
      const quietClosed = [];
      quiet.onclose((error) => quietClosed.push(error));
      await control("ping", "?intervalMs=100");
      await quiet.start();
      const pingsBefore = (await serverState()).pingsReceived;
      await sleep(1500);
      assert.equal(quiet.state, signalR.HubConnectionState.Connected);
      assert.ok((await serverState()).pingsReceived > pingsBefore, "the client's pings reached the server");
      await control("ping", "?intervalMs=0");
      await waitFor(() => quietClosed.length === 1, "server time-out", 4000);
      assert.match(String(quietClosed[0]), /Server timeout/);
      await control("ping", "?intervalMs=15000");
    });

    await step("stop closes the WebSocket on the server too", async () => {
      const again = build(null);
      await again.start();
      assert.equal((await serverState()).connections.length, 1);
      await again.stop();
      const started = Date.now();
      while ((await serverState()).connections.length !== 0) {
        assert.ok(Date.now() - started < 3000, "the server forgot the connection");
        await sleep(20);
      }
    });
  } finally {
    child.kill();
  }

  if (failures.length) {
    console.log(`${failures.length} step(s) failed`);
    process.exit(1);
  }
  console.log("all steps passed");
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
