<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<!-- The screens' texts: the English text is the key; the English table only holds
     the wording shown where it differs from its key. -->
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Connect Your Device to PC</source>
        <translation>Подключите устройство к компьютеру</translation>
    </message>
    <message>
        <source>Please connect your Android device to PC using a USB cable. During the process, do not start any other Android phone management software.</source>
        <translation>Подключите Android-устройство к компьютеру USB-кабелем. Во время работы не запускайте другие программы для управления Android-телефонами.</translation>
    </message>
    <message>
        <source>Device is connected but unrecognized</source>
        <translation>Устройство подключено, но не распознаётся</translation>
    </message>
    <message>
        <source>If your phone can not be recognized, please try the following steps.</source>
        <translation>Если телефон не распознаётся, выполните следующие действия.</translation>
    </message>
    <message>
        <source>1. Please check your USB connection first, and keep the dvice turned on.</source>
        <translation>1. Сначала проверьте USB-подключение и не выключайте устройство.</translation>
    </message>
    <message>
        <source>2. Try to plug out and replug in your device or simple change a USB interface.</source>
        <translation>2. Отключите и снова подключите устройство или просто используйте другой USB-порт.</translation>
    </message>
    <message>
        <source>3. Find the connection message from the notification bar, and change the charging mode option to MTP.</source>
        <translation>3. Откройте сообщение о подключении на панели уведомлений и смените режим USB с зарядки на MTP.</translation>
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
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Failed to detect your device</source>
        <translation>Не удалось обнаружить устройство</translation>
    </message>
    <message>
        <source>Please try one of options beblow:</source>
        <translation>Попробуйте один из следующих вариантов:</translation>
    </message>
    <message>
        <source>1. Click</source>
        <translation>1. Нажмите</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>2. Re-Connect your device</source>
        <translation>2. Переподключите устройство</translation>
    </message>
    <message>
        <source>3. Please try another USB cable</source>
        <translation>3. Попробуйте другой USB-кабель</translation>
    </message>
    <message>
        <source>4. Restart your device</source>
        <translation>4. Перезагрузите устройство</translation>
    </message>
    <message>
        <source>Select the type of files you want to recover:</source>
        <translation>Выберите типы данных для восстановления:</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Контакты</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>Журнал вызовов</translation>
    </message>
    <message>
        <source>Messaging</source>
        <translation>Сообщения</translation>
    </message>
    <message>
        <source>WhatsApp messages &amp; attachments</source>
        <translation>Сообщения и вложения WhatsApp</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Галерея</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Аудио</translation>
    </message>
    <message>
        <source>Videos</source>
        <translation>Видео</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>Документы</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Please follow the steps to enable USB debugging to continue</source>
        <translation>Чтобы продолжить, включите отладку по USB, выполнив следующие шаги</translation>
    </message>
    <message>
        <source>For Android 2.3 or earlier</source>
        <translation>Android 2.3 и ниже</translation>
    </message>
    <message>
        <source>For Android 3.0 to 4.1</source>
        <translation>Android 3.0–4.1</translation>
    </message>
    <message>
        <source>For Android 4.2 to 5.2</source>
        <translation>Android 4.2–5.2</translation>
    </message>
    <message>
        <source>For Android 6.0 or newer</source>
        <translation>Android 6.0 и выше</translation>
    </message>
    <message>
        <source>1. Enter "Settings"</source>
        <translation>1. Откройте «Настройки»</translation>
    </message>
    <message>
        <source>2. Applications</source>
        <translation>2. «Приложения»</translation>
    </message>
    <message>
        <source>3. "Developer"</source>
        <translation>3. «Разработка»</translation>
    </message>
    <message>
        <source>4. "USB debugging"</source>
        <translation>4. Включите «Отладка по USB»</translation>
    </message>
    <message>
        <source>1. Enter "Settings" &gt; "About Phone"</source>
        <translation>1. Откройте «Настройки» &gt; «О телефоне»</translation>
    </message>
    <message>
        <source>2. Tab "Build Number" rapid succession &gt; 7 time in rapid succession &gt; "Back"</source>
        <translation>2. Быстро нажмите 7 раз на «Номер сборки» &gt; «Назад»</translation>
    </message>
    <message>
        <source>2. Click the "Software info" option</source>
        <translation>2. Нажмите «Сведения о ПО»</translation>
    </message>
    <message>
        <source>3. Tab "Builder number" 7 time in rapid succession &gt; "Back"</source>
        <translation>3. Быстро нажмите 7 раз на «Номер сборки» &gt; «Назад»</translation>
    </message>
    <message>
        <source>4. "Developer options"</source>
        <translation>4. «Для разработчиков»</translation>
    </message>
    <message>
        <source>5. Turn on "Developer options" &gt; "USB debugging"</source>
        <translation>5. Включите «Для разработчиков» &gt; «Отладка по USB»</translation>
    </message>
    <message>
        <source>Please try the ways bellow to connect your device again.</source>
        <translation>Чтобы снова подключить устройство, выполните действия ниже.</translation>
    </message>
    <message>
        <source>If the OS version is 4.2.2 above, please authorize your PC via your device as below.</source>
        <translation>Если версия ОС 4.2.2 или выше, разрешите доступ этому компьютеру на устройстве, как показано ниже.</translation>
    </message>
    <message>
        <source>OS version is 4.2.2 above</source>
        <translation>версия ОС 4.2.2 или выше</translation>
    </message>
    <message>
        <source>Show Again</source>
        <translation>Показать снова</translation>
    </message>
    <message>
        <source>Checking device information completed.</source>
        <translation>Проверка сведений об устройстве завершена.</translation>
    </message>
    <message>
        <source>Further analyzing device completed.</source>
        <translation>Дополнительный анализ устройства завершён.</translation>
    </message>
    <message>
        <source>Root failed. Click the Advanced Root button to root phone successfully for scanning deleted data completedly.</source>
        <translation>Не удалось получить root. Нажмите «Расширенный root», чтобы получить root-права и полностью просканировать удалённые данные.</translation>
    </message>
    <message>
        <source>Advanced Root</source>
        <translation>Расширенный root</translation>
    </message>
    <message>
        <source>Scanning device, please wait</source>
        <translation>Сканирование устройства, подождите</translation>
    </message>
    <message>
        <source>Are you sure you want to go back the home? If you do go back, the scanning results will not be saved.</source>
        <translation>Вернуться в начало? Результаты сканирования не будут сохранены.</translation>
    </message>
    <message>
        <source>The device has been disconnected. Please re-connected device and scan it again. Would you like to restart the scan?</source>
        <translation>Устройство отключено. Подключите его снова и повторите сканирование. Начать сканирование заново?</translation>
    </message>
    <message>
        <source>The device is connected. Would you like to restart the scan?</source>
        <translation>Устройство подключено. Начать сканирование заново?</translation>
    </message>
    <message>
        <source>About Phone Salvage</source>
        <translation>О программе Phone Salvage</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Настройки...</translation>
    </message>
    <message>
        <source>Quit Phone Salvage</source>
        <translation>Выйти из Phone Salvage</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Окно</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Свернуть</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Развернуть</translation>
    </message>
    <message>
        <source>Enter Full Screen</source>
        <translation>Полноэкранный режим</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Phone Salvage Help</source>
        <translation>Справка Phone Salvage</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Обратная связь</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Проверить обновления</translation>
    </message>
    <message>
        <source>Website: </source>
        <translation>Сайт: </translation>
    </message>
    <message>
        <source>Version: %@</source>
        <translation>Версия: %@</translation>
    </message>
    <message>
        <source>Phone Salvage is protected by copyright law. It may be copied and passed on only as its licence allows.</source>
        <translation>Phone Salvage защищена законом об авторском праве. Копировать и распространять её можно только на условиях её лицензии.</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Выбрать все</translation>
    </message>
    <message>
        <source>Contacts(%d)</source>
        <translation>Контакты(%d)</translation>
    </message>
    <message>
        <source>Call History(%d)</source>
        <translation>Журнал вызовов(%d)</translation>
    </message>
    <message>
        <source>Messages(%d)</source>
        <translation>Сообщения(%d)</translation>
    </message>
    <message>
        <source>WhatsApp(%d)</source>
        <translation>WhatsApp(%d)</translation>
    </message>
    <message>
        <source>WhatsApp Attachments(%d)</source>
        <translation>Вложения WhatsApp(%d)</translation>
    </message>
    <message>
        <source>Gallery(%d)</source>
        <translation>Галерея(%d)</translation>
    </message>
    <message>
        <source>Videos(%d)</source>
        <translation>Видео(%d)</translation>
    </message>
    <message>
        <source>Audio(%d)</source>
        <translation>Аудио(%d)</translation>
    </message>
    <message>
        <source>Documents(%d)</source>
        <translation>Документы(%d)</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>Оставшееся время:</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>Вычисление...</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Остановка...</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Восстановить</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Имя устройства:</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>Тип устройства:</translation>
    </message>
    <message>
        <source>Device Version:</source>
        <translation>Версия устройства:</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Продолжить</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Остановить</translation>
    </message>
    <message>
        <source>The scanning process can not be resumed at this stage. Are you sure you wish to stop scanning?</source>
        <translation>Продолжить сканирование после остановки будет невозможно. Вы действительно хотите остановить сканирование?</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Показать все</translation>
    </message>
    <message>
        <source>Show Only Deleted</source>
        <translation>Только удалённые</translation>
    </message>
    <message>
        <source>Show Only Existed</source>
        <translation>Только существующие</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Телефон</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Длительность</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Формат</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Номер телефона</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Эл. почта</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Адрес</translation>
    </message>
    <message>
        <source>To: %@</source>
        <translation>Кому: %@</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Входящий</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>Исходящий</translation>
    </message>
    <message>
        <source>Missed</source>
        <translation>Пропущенный</translation>
    </message>
</context>
</TS>
