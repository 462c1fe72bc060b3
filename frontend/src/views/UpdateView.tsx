import { useEffect } from "preact/hooks";
import { settings } from "../stores/settings";
import { useTexts } from "../texts/language";
import { Placeholder } from "./Placeholder";

// Placeholder until the update flow lands.
export function UpdateView() {
  const t = useTexts();
  useEffect(() => void settings.loadSettings(), []);
  return <Placeholder kind="update" title={t.updateWindowTitle} lines={[t.updateIdle]} />;
}
