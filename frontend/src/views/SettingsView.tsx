import { useEffect } from "preact/hooks";
import { settings } from "../stores/settings";
import { useTexts } from "../texts/language";
import { Placeholder } from "./Placeholder";

// Placeholder until the loadout view lands.
export function SettingsView() {
  const t = useTexts();
  useEffect(() => void settings.loadSettings(), []);
  return <Placeholder kind="settings" title={t.loadout} lines={[t.loadoutSubtitle]} />;
}
