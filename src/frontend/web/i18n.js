// The page's own words (its buttons, notices and lists; never the game's screens) in Japanese
// and English, by the browser's language: the first of navigator.languages that the table
// has, Japanese when it has none of them.
//
// Each entry holds its words in every language side by side; {name} is filled in by t().
// An element of the page takes its words from the table by its attributes:
//   data-words="key"        its text
//   data-words-title="key"  its title (tooltip)
//   data-words-label="key"  its aria-label
(function () {
  'use strict';
  const WORDS = {
    fullscreen:      { ja: '全画面', en: 'Fullscreen' },
    screenshot:      { ja: '画面写真', en: 'Screenshot' },
    soundOff:        { ja: '音を消す', en: 'Sound off' },
    soundOn:         { ja: '音を出す', en: 'Sound on' },
    loadQuiz:        { ja: 'クイズを読み込む', en: 'Load quiz' },
    loadQuizTitle:   { ja: 'クイズデータ (.KVQ) かクイズの元 (.tsv .csv .txt)', en: 'A quiz data file (.KVQ) or a quiz source (.tsv .csv .txt)' },
    downloadQuiz:    { ja: 'クイズ (.KVQ) を保存', en: 'Download quiz (.KVQ)' },
    savePlayers:     { ja: 'プレーヤーファイルを保存', en: 'Download player file' },
    loadPlayers:     { ja: 'プレーヤーファイルを読み込む', en: 'Load player file' },
    startAgain:      { ja: 'もう一度始める', en: 'Start again' },
    undo:            { ja: '元に戻す', en: 'Undo' },
    close:           { ja: '閉じる', en: 'Close' },
    keyboard:        { ja: 'キーボード', en: 'keyboard' },
    messages:        { ja: 'クイズの元についての知らせ', en: 'About the quiz source' },
    keyMenu:         { ja: 'メニュー', en: 'Menu' },
    keyEscape:       { ja: 'エスケープ', en: 'Escape' },
    keyUp:           { ja: '上', en: 'Up' },
    keyDown:         { ja: '下', en: 'Down' },
    keyEnter:        { ja: 'エンター', en: 'Enter' },
    keyYes:          { ja: 'はい (Y)', en: 'Yes' },
    keyNo:           { ja: 'いいえ (N)', en: 'No' },
    keyRow:          { ja: 'ゲームのキー', en: 'Game keys' },
    gameScreen:      { ja: 'ゲーム画面', en: 'Game screen' },

    noStorage:       { ja: 'このブラウザーはこのページのデータを残しません。ページを閉じるとプレーヤーは消えます。',
                       en: 'This browser keeps no data for this page: players are lost when it closes.' },
    storageFailed:   { ja: 'プレーヤーデータをこのブラウザーに残せませんでした（{reason}）。「プレーヤーファイルを保存」で残してください。',
                       en: 'The player data could not be kept in this browser ({reason}). Download the player file to keep it.' },
    noPlayerFile:    { ja: 'このクイズのプレーヤーファイルはまだありません。', en: 'There is no player data file for this quiz yet.' },
    playersRefused:  { ja: '{name} はプレーヤーファイルとして使えません: {reason}。',
                       en: '{name} cannot be used as the player data file: {reason}.' },
    playersSize:     { ja: 'プレーヤーファイルは 5,120 から 65,536 バイトですが、このファイルは {size} バイトです',
                       en: 'a player data file has from 5,120 to 65,536 bytes, this one has {size}' },
    playersRecord:   { ja: '{record} 番目のレコードがプレーヤーファイルのものではありません',
                       en: 'its record {record} is not one of a player data file' },
    playersGap:      { ja: '登録されたプレーヤーの間に空きがあります（{record} 番目のレコード）',
                       en: 'its registered players have a gap (record {record})' },
    playersNoQuiz:   { ja: 'このクイズはプレーヤーファイルの名前を持っていません', en: 'this quiz names no player data file' },
    playersFailed:   { ja: '書き込めませんでした（エラー {error}）', en: 'it could not be written (error {error})' },
    confirmPlayers:  { ja: 'いまの {count} 人のプレーヤーを {name} の {newCount} 人と置き換えますか？（一度だけ元に戻せます）',
                       en: 'Replace the {count} players of this quiz by the {newCount} of {name}? (This can be undone once.)' },
    playersReplaced: { ja: 'プレーヤーファイルを {name} と置き換えました。', en: 'The player data file was replaced by {name}.' },
    playersUndone:   { ja: '元のプレーヤーファイルに戻しました。', en: 'The previous player data file is back.' },

    quizAddress:     { ja: 'クイズのアドレスは http: か https: のものだけが使えます: {url}',
                       en: 'A quiz address must be an http: or https: one: {url}' },
    quizNotFetched:  { ja: 'クイズ {url} を読み込めませんでした（{reason}）。', en: 'The quiz {url} could not be fetched ({reason}).' },
    sourceErrors:    { ja: '{name} にエラーがあるので、クイズは作られませんでした。', en: '{name} has errors: no quiz was built from it.' },
    sourceWarnings:  { ja: '{name} からクイズを作りました。注意が {count} 件あります。', en: 'The quiz was built from {name}, with {count} warnings.' },
    atLine:          { ja: '{line} 行目', en: 'line {line}' },
    wholeFile:       { ja: 'ファイル全体', en: 'the whole file' },
    warning:         { ja: '注意', en: 'warning' },
    error:           { ja: 'エラー', en: 'error' },
  };
  const LANGUAGES = ['ja', 'en'];

  function chooseLanguage(list) {
    for (const tag of list || []) {
      const primary = String(tag).toLowerCase().split('-')[0];
      if (LANGUAGES.includes(primary)) return primary;
    }
    return 'ja';
  }
  const language = chooseLanguage(navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language]);

  function t(key, values) {
    const entry = WORDS[key];
    if (!entry) throw new Error('no words for ' + key);
    const text = entry[language] !== undefined ? entry[language] : entry.ja;
    return text.replace(/\{(\w+)\}/g, (whole, name) => (values && name in values ? String(values[name]) : whole));
  }
  // Gives the elements under `root` their words.
  function apply(root) {
    document.documentElement.lang = language;
    for (const element of root.querySelectorAll('[data-words]')) element.textContent = t(element.dataset.words);
    for (const element of root.querySelectorAll('[data-words-title]')) element.title = t(element.dataset.wordsTitle);
    for (const element of root.querySelectorAll('[data-words-label]')) element.setAttribute('aria-label', t(element.dataset.wordsLabel));
  }

  window.korvaWords = { language, languages: LANGUAGES, table: WORDS, t, apply };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => apply(document));
  else apply(document);
})();
