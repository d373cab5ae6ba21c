<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AntiVirusQueryDialog</name>
    <message>
        <source>&amp;Don&apos;t know</source>
        <translation>&amp;Weiß nicht</translation>
    </message>
</context>
<context>
    <name>BytePairPlot</name>
    <message>
        <source>Display</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Error reading file!</source>
        <translation>Fehler beim Lesen der Datei!</translation>
    </message>
    <message>
        <source>Randomness report</source>
        <translation>Zufälligkeitsbericht</translation>
    </message>
</context>
<context>
    <name>ConfirmOperationDialog</name>
    <message>
        <source>Confirm operation</source>
        <translation>Vorgang bestätigen</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>The library %1 cannot be loaded from %2.</source>
        <translation>Die Bibliothek %1 lässt sich nicht aus %2 laden.</translation>
    </message>
    <message>
        <source>The library %1 has no function %2.</source>
        <translation>Die Bibliothek %1 hat keine Funktion %2.</translation>
    </message>
    <message>
        <source>No program text was read.</source>
        <translation>Es wurde kein Programmtext gelesen.</translation>
    </message>
    <message>
        <source>Cannot open file containing program text.</source>
        <translation>Die Datei mit dem Programmtext lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>Particular memory allocation error.</source>
        <translation>Besonderer Fehler beim Anlegen von Speicher.</translation>
    </message>
    <message>
        <source>Too much program text.</source>
        <translation>Zu viel Programmtext.</translation>
    </message>
    <message>
        <source>Text not recovered.</source>
        <translation>Text nicht wiederhergestellt.</translation>
    </message>
    <message>
        <source>File is empty.</source>
        <translation>Die Datei ist leer.</translation>
    </message>
    <message>
        <source>Error reading file.</source>
        <translation>Fehler beim Lesen der Datei.</translation>
    </message>
    <message>
        <source>General memory allocation error.</source>
        <translation>Allgemeiner Fehler beim Anlegen von Speicher.</translation>
    </message>
    <message>
        <source>Duplicate in program text at line %1.</source>
        <translation>Doppelter Eintrag im Programmtext in Zeile %1.</translation>
    </message>
    <message>
        <source>String too long at line %1.</source>
        <translation>Zu langer Text in Zeile %1.</translation>
    </message>
    <message>
        <source>Missing string at line %1.</source>
        <translation>Fehlender Text in Zeile %1.</translation>
    </message>
    <message>
        <source>The program text file %1 is damaged at line %2.</source>
        <translation>Die Programmtextdatei %1 ist in Zeile %2 beschädigt.</translation>
    </message>
    <message>
        <source>Error %1</source>
        <translation>Fehler %1</translation>
    </message>
    <message>
        <source>Path not found</source>
        <translation>Pfad nicht gefunden</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>A symbolic link, which is not followed</source>
        <translation>Ein symbolischer Link, dem nicht gefolgt wird</translation>
    </message>
</context>
<context>
    <name>GraphicWindow</name>
    <message>
        <source>S&amp;hade by pair count</source>
        <translation>Nach Paar&amp;häufigkeit schattieren</translation>
    </message>
    <message>
        <source>Shades each point by the logarithm of how often its pair occurs</source>
        <translation>Schattiert jeden Punkt nach dem Logarithmus der Häufigkeit seines Bytepaars</translation>
    </message>
    <message>
        <source>&amp;Display</source>
        <translation>&amp;Anzeigen</translation>
    </message>
    <message>
        <source>Byte-pair plot</source>
        <translation>Bytepaar-Diagramm</translation>
    </message>
    <message>
        <source>Each pair of neighbouring bytes of the file is a point: the first byte across, the second down. An encrypted file fills the square evenly; text and other structured files leave it mostly dark, with bright lines and blocks. %1. %2.</source>
        <translation>Jedes Paar benachbarter Bytes der Datei ist ein Punkt: das erste Byte waagerecht, das zweite senkrecht. Eine verschlüsselte Datei füllt das Quadrat gleichmäßig; Text und andere gegliederte Dateien lassen es meist dunkel, mit hellen Linien und Blöcken. %1. %2.</translation>
    </message>
    <message>
        <source>Progress of the plot</source>
        <translation>Fortschritt des Diagramms</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Vorlix help</source>
        <translation>Vorlix-Hilfe</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>KeyDialogs</name>
    <message>
        <source>Randomness is %1.</source>
        <translation>Zufälligkeit ist %1.</translation>
    </message>
    <message>
        <source>Checksum is %1.</source>
        <translation>Prüfsumme ist %1.</translation>
    </message>
    <message>
        <source>“%1” cannot be part of a key: letters of Western European languages only.</source>
        <translation>„%1“ kann nicht Teil eines Schlüssels sein: nur Buchstaben westeuropäischer Sprachen.</translation>
    </message>
    <message>
        <source>Create random key</source>
        <translation>Zufallsschlüssel erzeugen</translation>
    </message>
    <message>
        <source>To create a random key move the mouse cursor rapidly and randomly within and across this window.</source>
        <translation>Um einen Zufallsschlüssel zu erzeugen, bewegen Sie den Mauszeiger schnell und zufällig in diesem Fenster und über es hinweg.</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Inspect the key</source>
        <translation>Schlüssel ansehen</translation>
    </message>
    <message>
        <source>&amp;ASCII</source>
        <translation>&amp;ASCII</translation>
    </message>
    <message>
        <source>&amp;Decimal</source>
        <translation>&amp;Dezimal</translation>
    </message>
    <message>
        <source>&amp;Hexadecimal</source>
        <translation>&amp;Hexadezimal</translation>
    </message>
    <message>
        <source>Use this key?</source>
        <translation>Diesen Schlüssel verwenden?</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>Be sure to remember the name of the keyfile!</source>
        <translation>Merken Sie sich unbedingt den Namen der Schlüsseldatei!</translation>
    </message>
    <message>
        <source>Key selected</source>
        <translation>Schlüssel gewählt</translation>
    </message>
    <message>
        <source>Type key (with display)</source>
        <translation>Schlüssel eingeben (mit Anzeige)</translation>
    </message>
    <message>
        <source>Enter the encryption key (16-64 characters, spaces ignored, case not significant):</source>
        <translation>Geben Sie den Schlüssel zum Verschlüsseln ein (16-64 Zeichen, Leerzeichen werden übergangen, Groß- und Kleinschreibung zählt nicht):</translation>
    </message>
    <message>
        <source>Enter the decryption key (16-64 characters, spaces ignored, case not significant):</source>
        <translation>Geben Sie den Schlüssel zum Entschlüsseln ein (16-64 Zeichen, Leerzeichen werden übergangen, Groß- und Kleinschreibung zählt nicht):</translation>
    </message>
    <message>
        <source>Type key (without display)</source>
        <translation>Schlüssel eingeben (ohne Anzeige)</translation>
    </message>
    <message>
        <source>Enter the encryption key, 16-64 non-space characters (which will not be displayed):</source>
        <translation>Geben Sie den Schlüssel zum Verschlüsseln ein, 16-64 Zeichen außer Leerzeichen (sie werden nicht angezeigt):</translation>
    </message>
    <message>
        <source>Enter the decryption key, 16-64 non-space characters (which will not be displayed):</source>
        <translation>Geben Sie den Schlüssel zum Entschlüsseln ein, 16-64 Zeichen außer Leerzeichen (sie werden nicht angezeigt):</translation>
    </message>
    <message>
        <source>When done, re-enter the key exactly as above:</source>
        <translation>Danach geben Sie den Schlüssel noch einmal genau wie oben ein:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>The key entries do not match!</source>
        <translation>Die beiden Eingaben des Schlüssels stimmen nicht überein!</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Inspect the key?</source>
        <translation>Den Schlüssel ansehen?</translation>
    </message>
    <message>
        <source>Key specified</source>
        <translation>Schlüssel angegeben</translation>
    </message>
    <message>
        <source>Key entered at keyboard</source>
        <translation>Über die Tastatur eingegebener Schlüssel</translation>
    </message>
    <message>
        <source>Bytes of the key collected</source>
        <translation>Gesammelte Bytes des Schlüssels</translation>
    </message>
    <message>
        <source>Line %1 of the key</source>
        <translation>Zeile %1 des Schlüssels</translation>
    </message>
</context>
<context>
    <name>KeyState</name>
    <message>
        <source>Error processing key!</source>
        <translation>Fehler beim Verarbeiten des Schlüssels!</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>keyboard entry</source>
        <translation>Tastatureingabe</translation>
    </message>
    <message>
        <source>new random key in keyfile</source>
        <translation>neuer Zufallsschlüssel in Schlüsseldatei</translation>
    </message>
    <message>
        <source>apparently random key in keyfile</source>
        <translation>anscheinend zufälliger Schlüssel in Schlüsseldatei</translation>
    </message>
    <message>
        <source>text key in keyfile</source>
        <translation>Textschlüssel in Schlüsseldatei</translation>
    </message>
    <message>
        <source>non-random non-text key in keyfile</source>
        <translation>weder zufälliger noch Text-Schlüssel in Schlüsseldatei</translation>
    </message>
    <message>
        <source>%1 (%2, checksum = %3)</source>
        <translation>%1 (%2, Prüfsumme = %3)</translation>
    </message>
</context>
<context>
    <name>Keyfiles</name>
    <message>
        <source>Keyfile error</source>
        <translation>Fehler bei der Schlüsseldatei</translation>
    </message>
    <message>
        <source>New random key in file</source>
        <translation>Neuer Zufallsschlüssel in der Datei</translation>
    </message>
    <message>
        <source>Apparently random key from file</source>
        <translation>Anscheinend zufälliger Schlüssel aus der Datei</translation>
    </message>
    <message>
        <source>Text key from file</source>
        <translation>Textschlüssel aus der Datei</translation>
    </message>
    <message>
        <source>Non-random non-text key from file</source>
        <translation>Weder zufälliger noch Text-Schlüssel aus der Datei</translation>
    </message>
    <message>
        <source>Get encryption key from keyfile</source>
        <translation>Schlüssel zum Verschlüsseln aus Schlüsseldatei holen</translation>
    </message>
    <message>
        <source>Get decryption key from keyfile</source>
        <translation>Schlüssel zum Entschlüsseln aus Schlüsseldatei holen</translation>
    </message>
    <message>
        <source>Specify new keyfile</source>
        <translation>Neue Schlüsseldatei angeben</translation>
    </message>
    <message>
        <source>All files (*.*) | *.*</source>
        <translation>Alle Dateien (*.*) | *.*</translation>
    </message>
    <message>
        <source>Do you wish to create %1 as a new random keyfile?</source>
        <translation>Möchten Sie %1 als neue Zufalls-Schlüsseldatei anlegen?</translation>
    </message>
    <message>
        <source>Keyfile does not exist.</source>
        <translation>Die Schlüsseldatei gibt es nicht.</translation>
    </message>
    <message>
        <source>Overwrite existing file %1?</source>
        <translation>Vorhandene Datei %1 überschreiben?</translation>
    </message>
    <message>
        <source>File exists already.</source>
        <translation>Die Datei gibt es schon.</translation>
    </message>
    <message>
        <source>%1 is not a suitable keyfile.</source>
        <translation>%1 ist keine geeignete Schlüsseldatei.</translation>
    </message>
    <message>
        <source>Unsuitable keyfile</source>
        <translation>Ungeeignete Schlüsseldatei</translation>
    </message>
    <message>
        <source>Attempt at creating random key unsuccessful.  Please repeat.</source>
        <translation>Der Versuch, einen Zufallsschlüssel zu erzeugen, ist misslungen.  Bitte wiederholen.</translation>
    </message>
    <message>
        <source>Key not sufficiently random</source>
        <translation>Schlüssel nicht zufällig genug</translation>
    </message>
    <message>
        <source>Inspect the key?</source>
        <translation>Den Schlüssel ansehen?</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Fatal error</source>
        <translation>Schwerer Fehler</translation>
    </message>
    <message>
        <source>Attempt to allocate buffers was unsuccessful!</source>
        <translation>Die Puffer konnten nicht angelegt werden!</translation>
    </message>
</context>
<context>
    <name>MainScreen</name>
    <message>
        <source>Encrypting %1</source>
        <translation>Verschlüsseln: %1</translation>
    </message>
    <message>
        <source>Decrypting %1</source>
        <translation>Entschlüsseln: %1</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>(The output files are the same as the input files.)</source>
        <translation>(Die Ausgabedateien sind die Eingabedateien.)</translation>
    </message>
    <message>
        <source>(The output files normally are different from the input files.)</source>
        <translation>(Die Ausgabedateien sind normalerweise andere als die Eingabedateien.)</translation>
    </message>
    <message>
        <source>(The input folder has no subfolders.)</source>
        <translation>(Der Eingabeordner hat keine Unterordner.)</translation>
    </message>
    <message>
        <source>(Do not operate on files in lower subfolders.)</source>
        <translation>(Dateien in tieferen Unterordnern nicht bearbeiten.)</translation>
    </message>
    <message>
        <source>(Operate on all specified files in lower subfolders.)</source>
        <translation>(Alle angegebenen Dateien in tieferen Unterordnern bearbeiten.)</translation>
    </message>
    <message>
        <source>(Switched to Yes: the output is specified as the input.)</source>
        <translation>(Auf Ja umgestellt: die Ausgabe ist wie die Eingabe angegeben.)</translation>
    </message>
    <message>
        <source>(Only the chosen files, none of lower subfolders.)</source>
        <translation>(Nur die gewählten Dateien, keine aus tieferen Unterordnern.)</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Operation files (*.opn) | *.opn</source>
        <translation>Vorgangsdateien (*.opn) | *.opn</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>Verschlüsselung</translation>
    </message>
    <message>
        <source>Decryption</source>
        <translation>Entschlüsselung</translation>
    </message>
    <message>
        <source>(Encrypt the input files.)</source>
        <translation>(Die Eingabedateien verschlüsseln.)</translation>
    </message>
    <message>
        <source>(Decrypt the input files.)</source>
        <translation>(Die Eingabedateien entschlüsseln.)</translation>
    </message>
    <message>
        <source>Encryption key</source>
        <translation>Schlüssel zum Verschlüsseln</translation>
    </message>
    <message>
        <source>Decryption key</source>
        <translation>Schlüssel zum Entschlüsseln</translation>
    </message>
    <message>
        <source>Specify file to be encrypted</source>
        <translation>Zu verschlüsselnde Datei angeben</translation>
    </message>
    <message>
        <source>Specify file to be decrypted</source>
        <translation>Zu entschlüsselnde Datei angeben</translation>
    </message>
    <message>
        <source>All files (*.*) | *.*</source>
        <translation>Alle Dateien (*.*) | *.*</translation>
    </message>
    <message>
        <source>Currently output files are specified as the same as the input files.</source>
        <translation>Zurzeit sind die Ausgabedateien als die Eingabedateien angegeben.</translation>
    </message>
    <message>
        <source>Specify output folder</source>
        <translation>Ausgabeordner angeben</translation>
    </message>
    <message>
        <source>Specify input folder</source>
        <translation>Eingabeordner angeben</translation>
    </message>
    <message>
        <source>The input folder has not been specified.</source>
        <translation>Der Eingabeordner ist nicht angegeben.</translation>
    </message>
    <message>
        <source>The output folder has not been specified.</source>
        <translation>Der Ausgabeordner ist nicht angegeben.</translation>
    </message>
    <message>
        <source>Folder unspecified</source>
        <translation>Ordner nicht angegeben</translation>
    </message>
    <message>
        <source>Specify output files</source>
        <translation>Ausgabedateien angeben</translation>
    </message>
    <message>
        <source>Error when attempting to access %1.</source>
        <translation>Fehler beim Zugriff auf %1.</translation>
    </message>
    <message>
        <source>Specify operation file to be loaded</source>
        <translation>Zu ladende Vorgangsdatei angeben</translation>
    </message>
    <message>
        <source>Error when attempting to load setup from file %1!</source>
        <translation>Fehler beim Laden der Einstellungen aus der Datei %1!</translation>
    </message>
    <message>
        <source>File %1 not found!</source>
        <translation>Datei %1 nicht gefunden!</translation>
    </message>
    <message>
        <source>Error when attempting to load setup.</source>
        <translation>Fehler beim Laden der Einstellungen.</translation>
    </message>
    <message>
        <source>Specify operation file to be saved</source>
        <translation>Zu speichernde Vorgangsdatei angeben</translation>
    </message>
    <message>
        <source>Overwrite existing file %1?</source>
        <translation>Vorhandene Datei %1 überschreiben?</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>Datei vorhanden</translation>
    </message>
    <message>
        <source>Cannot save setup in operation file %1!</source>
        <translation>Die Einstellungen können nicht in der Vorgangsdatei %1 gespeichert werden!</translation>
    </message>
    <message>
        <source>Cannot save setup!</source>
        <translation>Die Einstellungen können nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>File or folder %1 not found!</source>
        <translation>Datei oder Ordner %1 nicht gefunden!</translation>
    </message>
    <message>
        <source>Vorlix cannot handle the name of %1: it holds &quot;:&quot;, &quot;\&quot;, &quot;?&quot; or &quot;*&quot;, or is not valid UTF-8.</source>
        <translation>Vorlix kann mit dem Namen von %1 nicht umgehen: er enthält „:“, „\“, „?“ oder „*“ oder ist kein gültiges UTF-8.</translation>
    </message>
    <message>
        <source>The input folder contains no files and no subfolders.</source>
        <translation>Der Eingabeordner enthält keine Dateien und keine Unterordner.</translation>
    </message>
    <message>
        <source>Empty folder</source>
        <translation>Leerer Ordner</translation>
    </message>
    <message>
        <source>%1 chosen files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>(%1 files in %2.)</source>
        <translation>(%1 gewählte Dateien in %2.)</translation>
    </message>
    <message>
        <source>(%1 files in %2 folders.)</source>
        <translation>(%1 gewählte Dateien in %2 Ordnern.)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;Function</source>
        <translation>&amp;Funktion</translation>
    </message>
    <message>
        <source>&amp;Single file</source>
        <translation>Einzelne Da&amp;tei</translation>
    </message>
    <message>
        <source>&amp;Input folder</source>
        <translation>&amp;Eingabeordner</translation>
    </message>
    <message>
        <source>Input fi&amp;le(s)</source>
        <translation>Eingabe&amp;datei(en)</translation>
    </message>
    <message>
        <source>Su&amp;bfolders?</source>
        <translation>&amp;Unterordner?</translation>
    </message>
    <message>
        <source>Output file(s) s&amp;ame?</source>
        <translation>Ausgabedatei(en) &amp;gleich?</translation>
    </message>
    <message>
        <source>&amp;Output folder</source>
        <translation>&amp;Ausgabeordner</translation>
    </message>
    <message>
        <source>Ou&amp;tput file(s)</source>
        <translation>Ausga&amp;bedatei(en)</translation>
    </message>
    <message>
        <source>Encryption &amp;key</source>
        <translation>&amp;Schlüssel zum Verschlüsseln</translation>
    </message>
    <message>
        <source>&amp;Do it!</source>
        <translation>&amp;Los!</translation>
    </message>
    <message>
        <source>&amp;Report screen</source>
        <translation>Be&amp;richtsfenster</translation>
    </message>
    <message>
        <source>Ra&amp;ndomness report</source>
        <translation>&amp;Zufälligkeitsbericht</translation>
    </message>
    <message>
        <source>Not available in this version yet.</source>
        <translation>In dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>S&amp;etup</source>
        <translation>E&amp;instellungen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>Bee&amp;nden</translation>
    </message>
    <message>
        <source>&amp;Load setup</source>
        <translation>Einstellungen &amp;laden</translation>
    </message>
    <message>
        <source>&amp;Save setup</source>
        <translation>Einstellungen &amp;speichern</translation>
    </message>
    <message>
        <source>&amp;Clear setup</source>
        <translation>Einstellungen l&amp;eeren</translation>
    </message>
    <message>
        <source>&amp;Restore setup</source>
        <translation>Einstellungen &amp;wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Not now</source>
        <translation>&amp;Nicht jetzt</translation>
    </message>
    <message>
        <source>Save setup as &amp;operation file</source>
        <translation>Als &amp;Vorgangsdatei speichern</translation>
    </message>
    <message>
        <source>Save setup for next &amp;run</source>
        <translation>Für den nächsten &amp;Start speichern</translation>
    </message>
    <message>
        <source>Type key (&amp;with display)</source>
        <translation>Schlüssel eingeben (&amp;mit Anzeige)</translation>
    </message>
    <message>
        <source>Type key (with&amp;out display)</source>
        <translation>Schlüssel eingeben (&amp;ohne Anzeige)</translation>
    </message>
    <message>
        <source>&amp;Get key from keyfile</source>
        <translation>Schlüssel aus Schlüssel&amp;datei holen</translation>
    </message>
    <message>
        <source>C&amp;reate random key</source>
        <translation>&amp;Zufallsschlüssel erzeugen</translation>
    </message>
    <message>
        <source>&amp;Erase key</source>
        <translation>Schlüssel &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;key</source>
        <comment>access key: the word of &quot;Encryption key&quot; and &quot;Decryption key&quot;</comment>
        <translation>&amp;Schlüssel</translation>
    </message>
</context>
<context>
    <name>ProgramTexts</name>
    <message>
        <source>Reliability test running</source>
        <translation>Zuverlässigkeitstest läuft</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>Schlüssel:</translation>
    </message>
    <message>
        <source>(not specified)</source>
        <translation>(nicht angegeben)</translation>
    </message>
</context>
<context>
    <name>PurgeWarningDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>RandomnessMenuView</name>
    <message>
        <source>&amp;Input file(s)</source>
        <translation>&amp;Eingabedatei(en)</translation>
    </message>
    <message>
        <source>&amp;Output file(s)</source>
        <translation>&amp;Ausgabedatei(en)</translation>
    </message>
    <message>
        <source>&amp;Not now</source>
        <translation>&amp;Nicht jetzt</translation>
    </message>
</context>
<context>
    <name>RandomnessReport</name>
    <message>
        <source>Randomness report</source>
        <translation>Zufälligkeitsbericht</translation>
    </message>
    <message>
        <source>Neither input files nor output files are specified.</source>
        <translation>Weder Eingabe- noch Ausgabedateien sind angegeben.</translation>
    </message>
    <message>
        <source>There are no files in %1 matching %2.</source>
        <translation>In %1 gibt es keine Dateien, die zu %2 passen.</translation>
    </message>
    <message>
        <source>File %1 not found.</source>
        <translation>Datei %1 nicht gefunden.</translation>
    </message>
    <message>
        <source>Randomness report for input files %1</source>
        <translation>Zufälligkeitsbericht über die Eingabedateien %1</translation>
    </message>
    <message>
        <source>Randomness report for output files %1</source>
        <translation>Zufälligkeitsbericht über die Ausgabedateien %1</translation>
    </message>
    <message>
        <source>A randomness report on several files is not available in this version yet.</source>
        <translation>Ein Zufälligkeitsbericht über mehrere Dateien ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>Checking file ...</source>
        <translation>Datei wird geprüft ...</translation>
    </message>
    <message>
        <source>%1 is too small (%2 bytes) to have a randomness value.</source>
        <translation>%1 ist zu klein (%2 Bytes), um einen Zufälligkeitswert zu haben.</translation>
    </message>
    <message>
        <source>Cannot give a randomness report for this file.</source>
        <translation>Für diese Datei ist kein Zufälligkeitsbericht möglich.</translation>
    </message>
    <message>
        <source>Input file: %1</source>
        <translation>Eingabedatei: %1</translation>
    </message>
    <message>
        <source>Output file: %1</source>
        <translation>Ausgabedatei: %1</translation>
    </message>
    <message>
        <source>Filesize = %1 bytes</source>
        <translation>Dateigröße = %1 Bytes</translation>
    </message>
    <message>
        <source>Randomness = %1</source>
        <translation>Zufälligkeit = %1</translation>
    </message>
</context>
<context>
    <name>ReliabilityDialog</name>
    <message>
        <source>Reliability test</source>
        <translation>Zuverlässigkeitstest</translation>
    </message>
    <message>
        <source>&amp;Yes, perform the test.</source>
        <translation>&amp;Ja, den Test durchführen.</translation>
    </message>
    <message>
        <source>&amp;No, just encrypt as specified.</source>
        <translation>&amp;Nein, nur wie angegeben verschlüsseln.</translation>
    </message>
    <message>
        <source>Number of times to perform the test: </source>
        <translation>Wie oft der Test durchgeführt wird: </translation>
    </message>
    <message>
        <source>C&amp;ontinue</source>
        <translation>&amp;Weiter</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>ReliabilityTest</name>
    <message>
        <source>Files differ at byte %1.</source>
        <translation>Die Dateien unterscheiden sich bei Byte %1.</translation>
    </message>
    <message>
        <source>identical</source>
        <translation>gleich</translation>
    </message>
    <message>
        <source>Unable to open first file.</source>
        <translation>Die erste Datei lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>Unable to open second file.</source>
        <translation>Die zweite Datei lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>Unable to read first file.</source>
        <translation>Die erste Datei lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>Unable to read second file.</source>
        <translation>Die zweite Datei lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>First file is empty.</source>
        <translation>Die erste Datei ist leer.</translation>
    </message>
    <message>
        <source>Second file is empty.</source>
        <translation>Die zweite Datei ist leer.</translation>
    </message>
    <message>
        <source>You have chosen to encrypt files with .tst extension in a subfolder named &quot;vorlixtest&quot;, which indicates that you wish to perform the reliability test.</source>
        <translation>Sie möchten Dateien mit der Endung .tst in einem Unterordner namens „vorlixtest“ verschlüsseln; das heißt, Sie möchten den Zuverlässigkeitstest durchführen.</translation>
    </message>
    <message>
        <source>In this test all specified .tst files are first copied to .bak files, then the .tst files are encrypted, then decrypted, then the resulting .tst files are compared to the .bak files.  If a difference exists then the test stops at that point.</source>
        <translation>In diesem Test werden alle angegebenen .tst-Dateien zuerst in .bak-Dateien kopiert, dann werden die .tst-Dateien verschlüsselt, dann entschlüsselt, dann werden die entstandenen .tst-Dateien mit den .bak-Dateien verglichen.  Gibt es einen Unterschied, endet der Test an dieser Stelle.</translation>
    </message>
    <message>
        <source>In this test all specified .tst files are encrypted to .enc files, then decrypted to .dec files, then the .dec files are compared to the .tst files. If a difference exists then the test stops at that point.</source>
        <translation>In diesem Test werden alle angegebenen .tst-Dateien in .enc-Dateien verschlüsselt, dann in .dec-Dateien entschlüsselt, dann werden die .dec-Dateien mit den .tst-Dateien verglichen. Gibt es einen Unterschied, endet der Test an dieser Stelle.</translation>
    </message>
    <message>
        <source>The first performance of the test uses the currently specified key. Subsequent performances use randomly-generated keys.</source>
        <translation>Der erste Durchgang des Tests verwendet den zurzeit angegebenen Schlüssel. Die weiteren Durchgänge verwenden zufällig erzeugte Schlüssel.</translation>
    </message>
    <message>
        <source>Type how many times to perform the test, from 1 to 32767.</source>
        <translation>Geben Sie ein, wie oft der Test durchgeführt werden soll, von 1 bis 32767.</translation>
    </message>
    <message>
        <source>Unable to copy specified .tst files to .bak files.</source>
        <translation>Die angegebenen .tst-Dateien lassen sich nicht in .bak-Dateien kopieren.</translation>
    </message>
    <message>
        <source>Since the output files have the same names as the input files, 
it is likely that some of the .tst files will be encrypted 
and some not.  You may wish to set up the .tst files again.</source>
        <translation>Da die Ausgabedateien dieselben Namen wie die Eingabedateien haben, 
sind wahrscheinlich einige der .tst-Dateien verschlüsselt 
und andere nicht.  Richten Sie die .tst-Dateien am besten neu ein.</translation>
    </message>
    <message>
        <source>Reliability test stopped</source>
        <translation>Zuverlässigkeitstest angehalten</translation>
    </message>
    <message>
        <source>OK so far ... </source>
        <translation>Bis hierhin in Ordnung ... </translation>
    </message>
    <message>
        <source>The reliability test was performed once.</source>
        <translation>Der Zuverlässigkeitstest wurde einmal durchgeführt.</translation>
    </message>
    <message>
        <source>The reliability test was performed twice.</source>
        <translation>Der Zuverlässigkeitstest wurde zweimal durchgeführt.</translation>
    </message>
    <message>
        <source>The reliability test was performed %1 times.</source>
        <translation>Der Zuverlässigkeitstest wurde %1-mal durchgeführt.</translation>
    </message>
    <message>
        <source>All decrypted files were found to be identical with the original files.</source>
        <translation>Alle entschlüsselten Dateien stimmen mit den Originaldateien überein.</translation>
    </message>
    <message>
        <source>Reliability test #%1 of %2</source>
        <translation>Zuverlässigkeitstest Nr. %1 von %2</translation>
    </message>
    <message>
        <source>%1 test file in %2</source>
        <translation>%1 Testdatei in %2</translation>
    </message>
    <message>
        <source>%1 test files in %2</source>
        <translation>%1 Testdateien in %2</translation>
    </message>
    <message>
        <source>%1-byte non-text key</source>
        <translation>%1 Byte langer Nicht-Text-Schlüssel</translation>
    </message>
    <message>
        <source>%1-byte text key</source>
        <translation>%1 Byte langer Textschlüssel</translation>
    </message>
    <message>
        <source>%1-byte text key: </source>
        <translation>%1 Byte langer Textschlüssel: </translation>
    </message>
    <message>
        <source>Comparison of decrypted files with original files</source>
        <translation>Vergleich der entschlüsselten Dateien mit den Originaldateien</translation>
    </message>
    <message>
        <source> (your own key: not shown)</source>
        <translation> (Ihr eigener Schlüssel: nicht angezeigt)</translation>
    </message>
    <message>
        <source>Reliability test failed.</source>
        <translation>Zuverlässigkeitstest fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Ascii values of bytes in key:</source>
        <translation>ASCII-Werte der Bytes im Schlüssel:</translation>
    </message>
</context>
<context>
    <name>ReportRun</name>
    <message>
        <source>  ... encrypting ... </source>
        <translation>  ... wird verschlüsselt ... </translation>
    </message>
    <message>
        <source>  ... decrypting ... </source>
        <translation>  ... wird entschlüsselt ... </translation>
    </message>
    <message>
        <source>This file appears NOT to be encrypted?</source>
        <translation>Diese Datei scheint NICHT verschlüsselt zu sein?</translation>
    </message>
    <message>
        <source>Attempt to decrypt it anyway?</source>
        <translation>Trotzdem versuchen, sie zu entschlüsseln?</translation>
    </message>
    <message>
        <source>Anomaly</source>
        <translation>Auffälligkeit</translation>
    </message>
    <message>
        <source>Abort this encryption operation?</source>
        <translation>Diese Verschlüsselung abbrechen?</translation>
    </message>
    <message>
        <source>Abort this decryption operation?</source>
        <translation>Diese Entschlüsselung abbrechen?</translation>
    </message>
    <message>
        <source>Abort?</source>
        <translation>Abbrechen?</translation>
    </message>
    <message>
        <source>Antivirus software query</source>
        <translation>Frage zur Virenschutz-Software</translation>
    </message>
    <message>
        <source>Purge advice</source>
        <translation>Hinweis zum Löschen</translation>
    </message>
    <message>
        <source>Stop at next file</source>
        <translation>Anhalten nach dieser Datei</translation>
    </message>
    <message>
        <source>Pause at next file</source>
        <translation>Pausieren nach dieser Datei</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>In die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>The report holds at most %1 characters.</source>
        <translation>Der Bericht fasst höchstens %1 Zeichen.</translation>
    </message>
    <message>
        <source>The output report buffer has been filled.</source>
        <translation>Der Puffer des Berichts ist voll.</translation>
    </message>
    <message>
        <source>This randomness report cannot continue and will now terminate.</source>
        <translation>Dieser Zufälligkeitsbericht kann nicht weitergehen und endet jetzt.</translation>
    </message>
    <message>
        <source>Report buffer full</source>
        <translation>Berichtspuffer voll</translation>
    </message>
    <message>
        <source>The output report buffer was filled.</source>
        <translation>Der Puffer des Berichts war voll.</translation>
    </message>
    <message>
        <source>This randomness report was terminated at this point.</source>
        <translation>Dieser Zufälligkeitsbericht wurde an dieser Stelle beendet.</translation>
    </message>
    <message>
        <source>The output report buffer has been filled, so this report cannot continue.</source>
        <translation>Der Puffer des Berichts ist voll, daher kann dieser Bericht nicht weitergehen.</translation>
    </message>
    <message>
        <source>The operation, however, may continue, but without report of results for individual files.</source>
        <translation>Der Vorgang kann jedoch weitergehen, aber ohne Bericht der Ergebnisse einzelner Dateien.</translation>
    </message>
    <message>
        <source>It is recommended to continue the operation.  Do you wish to continue?</source>
        <translation>Es wird empfohlen, den Vorgang fortzusetzen.  Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Subsequent operations on individual files will continue,</source>
        <translation>Die Arbeit an den weiteren Dateien geht weiter,</translation>
    </message>
    <message>
        <source>but results will not be reported here.</source>
        <translation>aber die Ergebnisse erscheinen hier nicht.</translation>
    </message>
    <message>
        <source>This operation was terminated at the user&apos;s request.</source>
        <translation>Dieser Vorgang wurde auf Wunsch des Benutzers beendet.</translation>
    </message>
    <message>
        <source>Note: Some files were not encrypted.</source>
        <translation>Hinweis: Einige Dateien wurden nicht verschlüsselt.</translation>
    </message>
    <message>
        <source>Note: Some files were not decrypted.</source>
        <translation>Hinweis: Einige Dateien wurden nicht entschlüsselt.</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>Number of files processed: 1</source>
        <translation>Anzahl bearbeiteter Dateien: 1</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Copy selected text to clipboard</source>
        <translation>Markierten Text in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>The report screen is empty.</source>
        <translation>Das Berichtsfenster ist leer.</translation>
    </message>
    <message>
        <source>Report screen</source>
        <translation>Berichtsfenster</translation>
    </message>
</context>
<context>
    <name>ReportWindow</name>
    <message>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <source>All:</source>
        <translation>Alle:</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Bericht</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <comment>access key in &quot;Stop at next file&quot; and &quot;Stop&quot;</comment>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <comment>access key in &quot;Pause at next file&quot;</comment>
        <translation>&amp;Pausieren</translation>
    </message>
    <message>
        <source>C&amp;ontinue</source>
        <comment>access key in &quot;Continue&quot;</comment>
        <translation>&amp;Weiter</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <comment>access key in &quot;Copy to clipboard&quot;</comment>
        <translation>&amp;kopieren</translation>
    </message>
    <message>
        <source>Quitting after the file in work is finished ...</source>
        <translation>Das Programm endet, sobald die Datei in Arbeit fertig ist ...</translation>
    </message>
    <message>
        <source>Progress of the file</source>
        <translation>Fortschritt der Datei</translation>
    </message>
    <message>
        <source>Progress of the run</source>
        <translation>Fortschritt des Vorgangs</translation>
    </message>
</context>
<context>
    <name>SetReport</name>
    <message>
        <source>%1 (size unknown)</source>
        <translation>%1 (Größe unbekannt)</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 Bytes)</translation>
    </message>
    <message>
        <source>%1 (a symbolic link, not followed)</source>
        <translation>%1 (ein symbolischer Link, nicht verfolgt)</translation>
    </message>
    <message>
        <source>%1 (not a regular file)</source>
        <translation>%1 (keine gewöhnliche Datei)</translation>
    </message>
    <message>
        <source>Cannot read the folder %1: %2.</source>
        <translation>Der Ordner %1 lässt sich nicht lesen: %2.</translation>
    </message>
</context>
<context>
    <name>SpecDialogs</name>
    <message>
        <source>Encrypt a single file:</source>
        <translation>Eine einzelne Datei verschlüsseln:</translation>
    </message>
    <message>
        <source>Encrypt all files (*.*)</source>
        <translation>Alle Dateien verschlüsseln (*.*)</translation>
    </message>
    <message>
        <source>Encrypt all files with a particular extension</source>
        <translation>Alle Dateien mit einer bestimmten Endung verschlüsseln</translation>
    </message>
    <message>
        <source>e.g., txt or doc:</source>
        <translation>z. B. txt oder doc:</translation>
    </message>
    <message>
        <source>Encrypt all files satisfying a file specification</source>
        <translation>Alle Dateien verschlüsseln, die zu einer Dateiangabe passen</translation>
    </message>
    <message>
        <source>e.g., a*.d*:</source>
        <translation>z. B. a*.d*:</translation>
    </message>
    <message>
        <source>Decrypt a single file:</source>
        <translation>Eine einzelne Datei entschlüsseln:</translation>
    </message>
    <message>
        <source>Decrypt all files (*.*)</source>
        <translation>Alle Dateien entschlüsseln (*.*)</translation>
    </message>
    <message>
        <source>Decrypt all files with a particular extension</source>
        <translation>Alle Dateien mit einer bestimmten Endung entschlüsseln</translation>
    </message>
    <message>
        <source>e.g., enc:</source>
        <translation>z. B. enc:</translation>
    </message>
    <message>
        <source>Decrypt all files satisfying a file specification</source>
        <translation>Alle Dateien entschlüsseln, die zu einer Dateiangabe passen</translation>
    </message>
    <message>
        <source>e.g., a*.e*:</source>
        <translation>z. B. a*.e*:</translation>
    </message>
    <message>
        <source>Encrypt to an existing file</source>
        <translation>In eine vorhandene Datei verschlüsseln</translation>
    </message>
    <message>
        <source>Encrypt to a new file:</source>
        <translation>In eine neue Datei verschlüsseln:</translation>
    </message>
    <message>
        <source>Encrypt to files with a particular extension</source>
        <translation>In Dateien mit einer bestimmten Endung verschlüsseln</translation>
    </message>
    <message>
        <source>Encrypt to files satisfying a file specification</source>
        <translation>In Dateien verschlüsseln, die zu einer Dateiangabe passen</translation>
    </message>
    <message>
        <source>Decrypt to an existing file</source>
        <translation>In eine vorhandene Datei entschlüsseln</translation>
    </message>
    <message>
        <source>Decrypt to a new file:</source>
        <translation>In eine neue Datei entschlüsseln:</translation>
    </message>
    <message>
        <source>Decrypt to files with a particular extension</source>
        <translation>In Dateien mit einer bestimmten Endung entschlüsseln</translation>
    </message>
    <message>
        <source>Decrypt to files satisfying a file specification</source>
        <translation>In Dateien entschlüsseln, die zu einer Dateiangabe passen</translation>
    </message>
</context>
<context>
    <name>SpecifyFilesDialog</name>
    <message>
        <source>Specify input files</source>
        <translation>Eingabedateien angeben</translation>
    </message>
    <message>
        <source>Specify output files</source>
        <translation>Ausgabedateien angeben</translation>
    </message>
    <message>
        <source>(which will be overwritten):</source>
        <translation>(die überschrieben wird):</translation>
    </message>
    <message>
        <source>&amp;Accept</source>
        <translation>&amp;Übernehmen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;single</source>
        <comment>access key in &quot;Encrypt a single file:&quot;</comment>
        <translation>ein&amp;zelne</translation>
    </message>
    <message>
        <source>e&amp;xisting</source>
        <comment>access key in &quot;Encrypt to an existing file&quot;</comment>
        <translation>&amp;vorhandene</translation>
    </message>
    <message>
        <source>&amp;new</source>
        <comment>access key in &quot;Encrypt to a new file:&quot;</comment>
        <translation>&amp;neue</translation>
    </message>
    <message>
        <source>all &amp;files</source>
        <comment>access key in &quot;Encrypt all files (*.*)&quot;</comment>
        <translation>Alle Da&amp;teien</translation>
    </message>
    <message>
        <source>&amp;extension</source>
        <comment>access key in &quot;... with a particular extension&quot;</comment>
        <translation>&amp;Endung</translation>
    </message>
    <message>
        <source>s&amp;pecification</source>
        <comment>access key in &quot;... satisfying a file specification&quot;</comment>
        <translation>Dateian&amp;gabe</translation>
    </message>
    <message>
        <source>This name holds “:” or “\”, which paths in this program cannot hold; rename the file to work on it.</source>
        <translation>Dieser Name enthält „:“ oder „\“, was Pfade in diesem Programm nicht enthalten können; benennen Sie die Datei um, um mit ihr zu arbeiten.</translation>
    </message>
    <message>
        <source>This name is not valid text, which paths in this program cannot hold; rename the file to work on it.</source>
        <translation>Dieser Name ist kein gültiger Text, was Pfade in diesem Programm nicht enthalten können; benennen Sie die Datei um, um mit ihr zu arbeiten.</translation>
    </message>
    <message>
        <source>Extension must not contain &quot;.&quot;.</source>
        <translation>Die Endung darf keinen „.“ enthalten.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Files of the folder</source>
        <translation>Dateien des Ordners</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>(All files.)</source>
        <translation>(Alle Dateien.)</translation>
    </message>
    <message>
        <source>(All files with extension &quot;%1&quot;.)</source>
        <translation>(Alle Dateien mit der Endung „%1“.)</translation>
    </message>
    <message>
        <source>(All files of the form &quot;%1&quot;.)</source>
        <translation>(Alle Dateien der Form „%1“.)</translation>
    </message>
    <message>
        <source>(File exists already.)</source>
        <translation>(Die Datei gibt es schon.)</translation>
    </message>
    <message>
        <source>(Error reading file.)</source>
        <translation>(Fehler beim Lesen der Datei.)</translation>
    </message>
    <message>
        <source>(File not found.)</source>
        <translation>(Datei nicht gefunden.)</translation>
    </message>
    <message>
        <source>(File is empty.)</source>
        <translation>(Die Datei ist leer.)</translation>
    </message>
    <message>
        <source>  (Seems not Vorlix-encrypted.)</source>
        <translation>  (Scheint nicht mit Vorlix verschlüsselt.)</translation>
    </message>
    <message>
        <source>  (Seems to be either encrypted or compressed.)</source>
        <translation>  (Scheint verschlüsselt oder komprimiert zu sein.)</translation>
    </message>
    <message>
        <source>To encrypt multiple files specify input folder and input files.</source>
        <translation>Um mehrere Dateien zu verschlüsseln, geben Sie Eingabeordner und Eingabedateien an.</translation>
    </message>
    <message>
        <source>To decrypt multiple files specify input folder and input files.</source>
        <translation>Um mehrere Dateien zu entschlüsseln, geben Sie Eingabeordner und Eingabedateien an.</translation>
    </message>
    <message>
        <source>0 bytes</source>
        <translation>0 Bytes</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
</context>
<context>
    <name>UiCommon</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>WidgetsUi</name>
    <message>
        <source>Don&apos;t know</source>
        <translation>Weiß nicht</translation>
    </message>
</context>
</TS>
