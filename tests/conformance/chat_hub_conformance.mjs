// Drives the stand-in back-end's chat hub with the official SignalR JavaScript
// client as two people, the demo therapist and the demo patient, who share
// the conversation of the patient's appointment.
// Usage: node chat_hub_conformance.mjs <path-to-devserver>
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import * as signalR from "@microsoft/signalr";

const devserverPath = process.argv[2];
if (!devserverPath) {
  console.error("usage: node chat_hub_conformance.mjs <devserver>");
  process.exit(2);
}

const HUB = "signalr-hubs/chat";
// The demo accounts and their shared conversation (devserver/README.md).
const THERAPIST = { email: "demo@halvora.app", id: "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f1001" };
const PATIENT = { email: "paciente@halvora.app", id: "5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2001" };
const PASSWORD = "Halvora.demo-2026";
const SHARED = "d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001";
const SOMEONE_ELSES = "d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0002";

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

async function accessToken(base, email) {
  const form = new URLSearchParams({
    client_id: "Mivano_App",
    grant_type: "password",
    username: email,
    password: PASSWORD,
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

function person(base, token) {
  const received = [];
  const connection = new signalR.HubConnectionBuilder()
    .withUrl(base + HUB, { accessTokenFactory: () => token, transport: signalR.HttpTransportType.WebSockets })
    .configureLogging(signalR.LogLevel.None)
    .build();
  for (const target of ["MessageCreated", "Typing", "ReadStateUpdated", "PresenceChanged", "ConversationUpdated"]) {
    connection.on(target, (...args) => received.push({ target, args }));
  }
  const of = (target) => received.filter((m) => m.target === target);
  return { connection, received, of, token };
}

async function main() {
  const { child, base } = await startDevServer();
  const therapist = person(base, await accessToken(base, THERAPIST.email));
  const patient = person(base, await accessToken(base, PATIENT.email));
  const rest = async (who, method, path, body) => {
    const reply = await fetch(base + path, {
      method,
      headers: { Authorization: `Bearer ${who.token}`, ...(body ? { "Content-Type": "application/json" } : {}) },
      body: body ? JSON.stringify(body) : undefined,
    });
    const text = await reply.text();
    return { status: reply.status, body: text ? JSON.parse(text) : null };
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

  try {
    await step("both connect; the first connect of a person is announced as presence", async () => {
      await therapist.connection.start();
      await patient.connection.start();
      await waitFor(
        () => therapist.of("PresenceChanged").some((m) => m.args[0] === PATIENT.id && m.args[1] === true),
        "the patient's presence"
      );
    });

    await step("both join their conversation", async () => {
      assert.equal((await therapist.connection.invoke("JoinConversation", SHARED)) ?? null, null);
      assert.equal((await patient.connection.invoke("JoinConversation", SHARED)) ?? null, null);
    });

    await step("a joining stranger is refused with an error completion", async () => {
      await assert.rejects(() => patient.connection.invoke("JoinConversation", SOMEONE_ELSES), /participás/);
    });

    await step("a message sent over REST reaches both sides once", async () => {
      const clientMessageId = "0c1d2e3f-4a5b-4c6d-8e7f-8091a2b3c4d5";
      const sent = await rest(therapist, "POST", `api/app/chat/${SHARED}/send-message`, {
        clientMessageId,
        text: "Hola Martín, te confirmo el jueves.",
      });
      assert.equal(sent.status, 200);
      assert.equal(sent.body.clientMessageId, clientMessageId);
      for (const who of [therapist, patient]) {
        await waitFor(() => who.of("MessageCreated").length === 1, "MessageCreated");
        const [message] = who.of("MessageCreated")[0].args;
        assert.equal(message.id, sent.body.id);
        assert.equal(message.senderUserId, THERAPIST.id);
        assert.equal(message.text, "Hola Martín, te confirmo el jueves.");
      }
    });

    await step("typing reaches only the other side", async () => {
      await patient.connection.invoke("SetTyping", SHARED, true);
      await waitFor(() => therapist.of("Typing").length === 1, "Typing");
      assert.deepEqual(therapist.of("Typing")[0].args, [SHARED, PATIENT.id, true]);
      await sleep(100);
      assert.equal(patient.of("Typing").length, 0);
    });

    await step("a read mark is announced as a receipt", async () => {
      const page = await rest(patient, "GET", `api/app/chat/${SHARED}/messages?limit=30`);
      const last = page.body[page.body.length - 1];
      const marked = await rest(patient, "POST", `api/app/chat/${SHARED}/mark-read`, { lastReadMessageId: last.id });
      assert.equal(marked.status, 204);
      await waitFor(() => therapist.of("ReadStateUpdated").length === 1, "ReadStateUpdated");
      assert.deepEqual(therapist.of("ReadStateUpdated")[0].args, [SHARED, PATIENT.id, last.id]);
    });

    await step("the last disconnect of a person is announced with a last-seen time", async () => {
      await patient.connection.stop();
      await waitFor(
        () => therapist.of("PresenceChanged").some((m) => m.args[0] === PATIENT.id && m.args[1] === false),
        "the patient leaving"
      );
      const left = therapist.of("PresenceChanged").find((m) => m.args[0] === PATIENT.id && m.args[1] === false);
      assert.ok(!Number.isNaN(Date.parse(left.args[2])), "a last-seen instant");
    });
  } finally {
    await therapist.connection.stop().catch(() => {});
    await patient.connection.stop().catch(() => {});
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
