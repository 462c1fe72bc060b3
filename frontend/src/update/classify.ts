// Turns whatever an updater operation failed with into one of the kinds the update window
// has a text for. The updater's messages are free text, so this reads them: the order of
// the rules matters (a "missing signature" is a broken manifest, not a tampered package).
import { UPDATE_ERROR_KINDS, type UpdateError, type UpdateErrorKind } from "../stores/update";

const TAGGED_OPERATIONS = ["check", "download", "install", "restart"];

/** True when `first` occurs somewhere before one of `later` (all lower case). */
function followedBy(message: string, first: string, later: readonly string[]): boolean {
  const at = message.indexOf(first);
  if (at < 0) return false;
  const rest = message.slice(at + first.length);
  return later.some((word) => rest.includes(word));
}

const containsAny = (message: string, words: readonly string[]) => words.some((word) => message.includes(word));

export function kindOfMessage(text: string, operation: string): UpdateErrorKind {
  const m = text.toLowerCase();
  // The back end's own refusals, before any word they share with the rules below.
  if (m.includes("package manager")) return "packageManaged";
  if (m.includes("not writable")) return "folderNotWritable";
  if (followedBy(m, "signature", ["missing", "not set", "required"]) || followedBy(m, "missing", ["signature"])) {
    return "invalidManifest";
  }
  if (containsAny(m, ["signature", "public key", "minisign", "verification"])) return "signature";
  if (
    containsAny(m, ["architecture", "platform", "unsupported os"]) ||
    followedBy(m, "target", ["missing", "not found", "unsupported"])
  ) {
    return "missingArchitecture";
  }
  if (m.includes("could not fetch a valid release json")) return "network";
  if (containsAny(m, ["manifest", "json", "semver"]) || followedBy(m, "version", ["invalid", "parse"])) {
    return "invalidManifest";
  }
  if (
    containsAny(m, ["timeout", "timed out", "network", "request", "http", "connect", "dns", "offline"]) ||
    /release\s*not found/.test(m)
  ) {
    return "network";
  }
  if (
    containsAny(m, ["install", "authentication failed", "invalid updater binary", "extract"]) ||
    followedBy(m, "binary", ["archive"])
  ) {
    return "install";
  }
  if (m.includes("download") || operation === "download") return "download";
  if (operation === "install") return "install";
  if (operation === "restart") return "restart";
  return "unknown";
}

function messageOf(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  const message = (failure as { message?: unknown } | null)?.message;
  if (typeof message === "string") return message;
  return String(failure);
}

/** Classifies `failure` of the operation `operation` ("check", "download", "restart", ...). */
export function classifyUpdateError(operation: string, failure: unknown): UpdateError {
  let op = operation;
  let f = failure;
  const tagged = f as { operation?: unknown; cause?: unknown } | null;
  if (tagged !== null && typeof tagged === "object" && typeof tagged.operation === "string" && tagged.cause !== undefined) {
    if (TAGGED_OPERATIONS.includes(tagged.operation)) op = tagged.operation;
    f = tagged.cause;
  }
  const retryAction = op === "restart" ? "restart" : "check";
  const known = f as { kind?: unknown; message?: unknown } | null;
  if (known !== null && typeof known === "object" && typeof known.kind === "string" && typeof known.message === "string") {
    const kind = (UPDATE_ERROR_KINDS as readonly string[]).includes(known.kind) ? (known.kind as UpdateErrorKind) : "unknown";
    return { kind, message: known.message, retryAction };
  }
  const message = messageOf(f);
  return { kind: kindOfMessage(message, op), message, retryAction };
}
