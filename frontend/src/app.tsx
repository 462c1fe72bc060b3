// The page root: picks the view for this window and keeps the page-wide subscriptions.
import { Component, type ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { follow, windowLabel } from "./bridge/client";
import { settings } from "./stores/settings";
import { mainTexts, resolveLanguage } from "./texts/language";
import { VIEWS } from "./views";

/** The saved language's table, for the texts the page root shows outside any view. */
const rootTexts = () => mainTexts(resolveLanguage(settings.store.get().language));

/** The query parameter, else this window's label, else "main" (which shows nothing). */
export function chooseKind(search: string, label: string | null): string {
  return new URLSearchParams(search).get("window") || label || "main";
}

export function notchAlertText(payload: unknown): string {
  const t = rootTexts();
  const reason = (payload as { fallbackReason?: unknown } | null)?.fallbackReason;
  return typeof reason === "string" && reason !== ""
    ? `${t.notchUnavailable}\n\n${t.notchUnavailableReason(reason)}`
    : t.notchUnavailable;
}

/** Settings synchronisation and the notch alert run on every page for its whole life. */
export function startPageSubscriptions(): () => void {
  void settings.loadSettings();
  const stopSettings = follow("settings:changed", (payload) => settings.applySettings(payload));
  const stopNotch = follow("notch:unavailable", (payload) => window.alert(notchAlertText(payload)));
  return () => {
    stopSettings();
    stopNotch();
  };
}

export function Root({ kind }: { kind: string }) {
  useEffect(startPageSubscriptions, []);
  const View = VIEWS.get(kind);
  return View ? <View /> : null;
}

interface BoundaryState {
  failed: boolean;
}

/** After any render failure the page shows one quiet line instead of a broken view. */
export class RenderBoundary extends Component<{ children?: ComponentChildren }, BoundaryState> {
  state: BoundaryState = { failed: false };

  static getDerivedStateFromError(): BoundaryState {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error("Tandlet render failed", error);
    if (!this.state.failed) this.setState({ failed: true });
  }

  render() {
    if (this.state.failed) return <div class="render-failed">{rootTexts().renderFailed}</div>;
    return this.props.children;
  }
}

export function currentKind(): string {
  return chooseKind(window.location.search, windowLabel());
}
