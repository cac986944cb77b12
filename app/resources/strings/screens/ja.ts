<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<!-- The screens' texts: the English text is the key; the English table only holds
     the wording shown where it differs from its key. -->
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Connect Your Device to PC</source>
        <translation>デバイスをパソコンに接続してください</translation>
    </message>
    <message>
        <source>Please connect your Android device to PC using a USB cable. During the process, do not start any other Android phone management software.</source>
        <translation>USBケーブルでAndroidデバイスをパソコンに接続してください。処理中は、ほかのAndroid端末管理ソフトを起動しないでください。</translation>
    </message>
    <message>
        <source>Device is connected but unrecognized</source>
        <translation>デバイスを接続しても認識されない場合</translation>
    </message>
    <message>
        <source>If your phone can not be recognized, please try the following steps.</source>
        <translation>スマートフォンが認識されない場合は、次の手順をお試しください。</translation>
    </message>
    <message>
        <source>1. Please check your USB connection first, and keep the dvice turned on.</source>
        <translation>1. まずUSB接続を確認し、デバイスの電源を入れたままにしてください。</translation>
    </message>
    <message>
        <source>2. Try to plug out and replug in your device or simple change a USB interface.</source>
        <translation>2. デバイスを抜き差しするか、別のUSBポートに接続してください。</translation>
    </message>
    <message>
        <source>3. Find the connection message from the notification bar, and change the charging mode option to MTP.</source>
        <translation>3. 通知バーで接続メッセージを開き、USBの用途を「充電」から「MTP」に切り替えてください。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Failed to detect your device</source>
        <translation>デバイスを検出できませんでした</translation>
    </message>
    <message>
        <source>Please try one of options beblow:</source>
        <translation>次のいずれかをお試しください：</translation>
    </message>
    <message>
        <source>1. Click</source>
        <translation>1. 次をクリック：</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>2. Re-Connect your device</source>
        <translation>2. デバイスを接続し直す</translation>
    </message>
    <message>
        <source>3. Please try another USB cable</source>
        <translation>3. 別のUSBケーブルを使う</translation>
    </message>
    <message>
        <source>4. Restart your device</source>
        <translation>4. デバイスを再起動する</translation>
    </message>
    <message>
        <source>Select the type of files you want to recover:</source>
        <translation>復元するデータの種類を選択してください：</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>連絡先</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>通話履歴</translation>
    </message>
    <message>
        <source>Messaging</source>
        <translation>メッセージ</translation>
    </message>
    <message>
        <source>WhatsApp messages &amp; attachments</source>
        <translation>WhatsAppのメッセージと添付ファイル</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>ギャラリー</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>オーディオ</translation>
    </message>
    <message>
        <source>Videos</source>
        <translation>ビデオ</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>ドキュメント</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Please follow the steps to enable USB debugging to continue</source>
        <translation>続行するには、次の手順でUSBデバッグを有効にしてください</translation>
    </message>
    <message>
        <source>For Android 2.3 or earlier</source>
        <translation>Android 2.3以前</translation>
    </message>
    <message>
        <source>For Android 3.0 to 4.1</source>
        <translation>Android 3.0～4.1</translation>
    </message>
    <message>
        <source>For Android 4.2 to 5.2</source>
        <translation>Android 4.2～5.2</translation>
    </message>
    <message>
        <source>For Android 6.0 or newer</source>
        <translation>Android 6.0以降</translation>
    </message>
    <message>
        <source>1. Enter "Settings"</source>
        <translation>1. 「設定」を開く</translation>
    </message>
    <message>
        <source>2. Applications</source>
        <translation>2. 「アプリケーション」</translation>
    </message>
    <message>
        <source>3. "Developer"</source>
        <translation>3. 「開発」</translation>
    </message>
    <message>
        <source>4. "USB debugging"</source>
        <translation>4. 「USBデバッグ」をオンにする</translation>
    </message>
    <message>
        <source>1. Enter "Settings" &gt; "About Phone"</source>
        <translation>1. 「設定」&gt;「端末情報」を開く</translation>
    </message>
    <message>
        <source>2. Tab "Build Number" rapid succession &gt; 7 time in rapid succession &gt; "Back"</source>
        <translation>2. 「ビルド番号」を7回続けてタップ &gt;「戻る」</translation>
    </message>
    <message>
        <source>2. Click the "Software info" option</source>
        <translation>2. 「ソフトウェア情報」をタップ</translation>
    </message>
    <message>
        <source>3. Tab "Builder number" 7 time in rapid succession &gt; "Back"</source>
        <translation>3. 「ビルド番号」を7回続けてタップ &gt;「戻る」</translation>
    </message>
    <message>
        <source>4. "Developer options"</source>
        <translation>4. 「開発者向けオプション」</translation>
    </message>
    <message>
        <source>5. Turn on "Developer options" &gt; "USB debugging"</source>
        <translation>5. 「開発者向けオプション」をオン &gt;「USBデバッグ」</translation>
    </message>
    <message>
        <source>Please try the ways bellow to connect your device again.</source>
        <translation>次の方法でデバイスをもう一度接続してください。</translation>
    </message>
    <message>
        <source>If the OS version is 4.2.2 above, please authorize your PC via your device as below.</source>
        <translation>OSのバージョンが4.2.2以降の場合は、下図のようにデバイス上でこのパソコンを許可してください。</translation>
    </message>
    <message>
        <source>OS version is 4.2.2 above</source>
        <translation>OSのバージョンが4.2.2以降</translation>
    </message>
    <message>
        <source>Show Again</source>
        <translation>再表示</translation>
    </message>
    <message>
        <source>Checking device information completed.</source>
        <translation>デバイス情報の確認が完了しました。</translation>
    </message>
    <message>
        <source>Further analyzing device completed.</source>
        <translation>デバイスの詳細な分析が完了しました。</translation>
    </message>
    <message>
        <source>Root failed. Click the Advanced Root button to root phone successfully for scanning deleted data completedly.</source>
        <translation>rootに失敗しました。削除されたデータを完全にスキャンするには、「高度なroot化」をクリックして端末をroot化してください。</translation>
    </message>
    <message>
        <source>Advanced Root</source>
        <translation>高度なroot化</translation>
    </message>
    <message>
        <source>Scanning device, please wait</source>
        <translation>デバイスをスキャンしています。お待ちください</translation>
    </message>
    <message>
        <source>Are you sure you want to go back the home? If you do go back, the scanning results will not be saved.</source>
        <translation>最初の画面に戻りますか？戻ると、スキャン結果は保存されません。</translation>
    </message>
    <message>
        <source>The device has been disconnected. Please re-connected device and scan it again. Would you like to restart the scan?</source>
        <translation>デバイスの接続が切れました。もう一度接続してスキャンし直してください。スキャンを最初からやり直しますか？</translation>
    </message>
    <message>
        <source>The device is connected. Would you like to restart the scan?</source>
        <translation>デバイスが接続されました。スキャンを最初からやり直しますか？</translation>
    </message>
    <message>
        <source>About Phone Salvage</source>
        <translation>Phone Salvageについて</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>環境設定...</translation>
    </message>
    <message>
        <source>Quit Phone Salvage</source>
        <translation>Phone Salvageを終了</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>ウインドウ</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Enter Full Screen</source>
        <translation>フルスクリーンにする</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Phone Salvage Help</source>
        <translation>Phone Salvageヘルプ</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>フィードバック</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>Website: </source>
        <translation>ウェブサイト：</translation>
    </message>
    <message>
        <source>Version: %@</source>
        <translation>バージョン：%@</translation>
    </message>
    <message>
        <source>Phone Salvage is protected by copyright law. It may be copied and passed on only as its licence allows.</source>
        <translation>Phone Salvageは著作権法によって保護されています。複製および配布は、ライセンスで認められた範囲でのみ行えます。</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>すべて選択</translation>
    </message>
    <message>
        <source>Contacts(%d)</source>
        <translation>連絡先(%d)</translation>
    </message>
    <message>
        <source>Call History(%d)</source>
        <translation>通話履歴(%d)</translation>
    </message>
    <message>
        <source>Messages(%d)</source>
        <translation>メッセージ(%d)</translation>
    </message>
    <message>
        <source>WhatsApp(%d)</source>
        <translation>WhatsApp(%d)</translation>
    </message>
    <message>
        <source>WhatsApp Attachments(%d)</source>
        <translation>WhatsApp添付ファイル(%d)</translation>
    </message>
    <message>
        <source>Gallery(%d)</source>
        <translation>ギャラリー(%d)</translation>
    </message>
    <message>
        <source>Videos(%d)</source>
        <translation>ビデオ(%d)</translation>
    </message>
    <message>
        <source>Audio(%d)</source>
        <translation>オーディオ(%d)</translation>
    </message>
    <message>
        <source>Documents(%d)</source>
        <translation>ドキュメント(%d)</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>残り時間：</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>計算中...</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>停止しています...</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>復元</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>デバイス名：</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>デバイスの種類：</translation>
    </message>
    <message>
        <source>Device Version:</source>
        <translation>デバイスのバージョン：</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>シリアル番号：</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>再開</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>The scanning process can not be resumed at this stage. Are you sure you wish to stop scanning?</source>
        <translation>停止するとスキャンを再開できません。スキャンを停止してもよろしいですか？</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>すべて表示</translation>
    </message>
    <message>
        <source>Show Only Deleted</source>
        <translation>削除済みのみ表示</translation>
    </message>
    <message>
        <source>Show Only Existed</source>
        <translation>既存のみ表示</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>電話番号</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日時</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>通話時間</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>形式</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>電話番号</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>メール</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>住所</translation>
    </message>
    <message>
        <source>To: %@</source>
        <translation>宛先: %@</translation>
    </message>
    <message>
        <source>In</source>
        <translation>着信</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>発信</translation>
    </message>
    <message>
        <source>Missed</source>
        <translation>不在着信</translation>
    </message>
</context>
</TS>
