<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name>Picker</name>
    <message>
        <source>Choose the server</source>
        <translation>اختيار المخدم</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>موافق</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Please make sure that the server is chosen and that the server&apos;s program is installed</source>
        <translation>الرجاء التأكد من اختيار المخدم وتنصيب البرنامج الخاص بالمخدم</translation>
    </message>
    <message>
        <source>no computer selected</source>
        <translation>no computer selected</translation>
    </message>
    <message>
        <source>Browse for Computer</source>
        <translation>Browse for Computer</translation>
    </message>
    <message>
        <source>Computers found on the network:</source>
        <translation>Computers found on the network:</translation>
    </message>
    <message>
        <source>Computer name:</source>
        <translation>Computer name:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a computer name: at most 15 characters, none of \ / : * ? &quot; &lt; &gt; | and no &quot;..&quot;.</source>
        <extracomment>%1: what was typed.</extracomment>
        <translation>&quot;%1&quot; is not a computer name: at most 15 characters, none of \ / : * ? &quot; &lt; &gt; | and no &quot;..&quot;.</translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>Games</source>
        <translation>ألعاب</translation>
    </message>
    <message>
        <source>Internet</source>
        <translation>أنترنيت</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>تغيير</translation>
    </message>
    <message>
        <source>Tariff per minute</source>
        <translation>التعرفة لكل دقيقة</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>دقيقة</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>النوع</translation>
    </message>
    <message>
        <source>Card number</source>
        <translation>رقم البطاقة</translation>
    </message>
    <message>
        <source>Card generator</source>
        <translation>منشئ البطاقات</translation>
    </message>
    <message>
        <source>Central control</source>
        <translation>التحكم المركزي</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>تحديث</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>الوقت المتبقي</translation>
    </message>
    <message>
        <source>There is an error in the data entered</source>
        <translation>يوجد خطأ في إدخال البيانات</translation>
    </message>
    <message>
        <source>Saved successfully</source>
        <translation>تم التخزين بنجاح</translation>
    </message>
    <message>
        <source>Choose the working mode</source>
        <translation>إختر نظام العمل ؟</translation>
    </message>
    <message>
        <source>Central control</source>
        <comment>the mode chooser</comment>
        <translation> التحكم المركزي</translation>
    </message>
    <message>
        <source>Card</source>
        <translation>البطاقة</translation>
    </message>
    <message>
        <source>There is no server installation in this folder:
%1
Do you want to create a new installation in it?</source>
        <extracomment>%1: the folder.</extracomment>
        <translation>لا يوجد تثبيت للخادم في هذا المجلد:
%1
هل تريد إنشاء تثبيت جديد فيه؟</translation>
    </message>
    <message>
        <source>The server installation could not be created:
%1</source>
        <translation>تعذّر إنشاء تثبيت الخادم:
%1</translation>
    </message>
    <message>
        <source>Station name</source>
        <translation>اسم الجهاز</translation>
    </message>
    <message>
        <source>State</source>
        <translation>الحالة</translation>
    </message>
    <message>
        <source>Station control</source>
        <translation>التحكم بالجهاز</translation>
    </message>
    <message>
        <source>Run/minutes</source>
        <translation>تشغيل/دقيقة</translation>
    </message>
    <message>
        <source>Shut down</source>
        <translation>إيقاف التشغيل</translation>
    </message>
    <message>
        <source>Log off</source>
        <translation>تسجيل خروج </translation>
    </message>
    <message>
        <source>Close the protection program</source>
        <translation>إغلاق برنامج الحماية</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>فتح</translation>
    </message>
    <message>
        <source>Stop time</source>
        <translation>ايقاف الوقت</translation>
    </message>
    <message>
        <source>Head office: up to date</source>
        <translation>المكتب الرئيسي: محدَّث</translation>
    </message>
    <message>
        <source>Head office: rows waiting to be sent: %1, since %2</source>
        <extracomment>%1: the rows; %2: the moment, or the text below.</extracomment>
        <translation>المكتب الرئيسي: %1 سجل بانتظار الإرسال منذ %2</translation>
    </message>
    <message>
        <source>the program&apos;s start</source>
        <translation>بدء البرنامج</translation>
    </message>
    <message>
        <source>There is no connection with the requested station at the moment</source>
        <translation>الإتصال غير قائم حاليا مع الجهاز المطلوب</translation>
    </message>
    <message>
        <source>The opening order reached station %1 late, so it was closed again and no time was booked for it</source>
        <extracomment>%1: the station.</extracomment>
        <translation>وصل أمر الفتح إلى الجهاز %1 متأخرا، فأعيد إغلاقه ولم يسجل له أي وقت</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a computer name</source>
        <extracomment>%1: the name.</extracomment>
        <translation>&quot;%1&quot; is not a computer name</translation>
    </message>
    <message>
        <source>The journal of running times could not be read, so no time was resumed</source>
        <translation>تعذرت قراءة سجل الأوقات الجارية، فلم يستأنف أي وقت</translation>
    </message>
    <message>
        <source>The journal of running times is from a newer version of this program, so no time was resumed</source>
        <translation>سجل الأوقات الجارية من إصدار أحدث من هذا البرنامج، فلم يستأنف أي وقت</translation>
    </message>
    <message>
        <source>The journal of running times is damaged, so no time was resumed</source>
        <translation>سجل الأوقات الجارية تالف، فلم يستأنف أي وقت</translation>
    </message>
    <message>
        <source>The journal of running times is incomplete, so only its complete lines were resumed</source>
        <translation>سجل الأوقات الجارية ناقص، فلم يستأنف منه إلا الأسطر الكاملة</translation>
    </message>
    <message>
        <source>Line %1 of the journal of running times is not valid, so it was not resumed</source>
        <extracomment>%1: the line number.</extracomment>
        <translation>السطر %1 من سجل الأوقات الجارية غير صالح، فلم يستأنف</translation>
    </message>
    <message>
        <source>The server&apos;s clock is behind the last recorded time of station %1, so its time was not resumed (%2 min and %3 s were left)</source>
        <extracomment>%1: the station; %2 minutes and %3 seconds were left.</extracomment>
        <translation>ساعة الجهاز الخادم أقدم من آخر تسجيل لوقت الجهاز %1، فلم يستأنف وقته (كان المتبقي %2 دقيقة و %3 ثانية)</translation>
    </message>
    <message>
        <source>Station %1 is no longer in its place in the list of stations, so its remaining time was ended</source>
        <translation>لم يعد الجهاز %1 في مكانه من قائمة الأجهزة، فأنهي وقته المتبقي</translation>
    </message>
    <message>
        <source>The opening of station %1 was not confirmed before the program stopped, so no time was booked for it and it is being closed again</source>
        <translation>لم يتأكد فتح الجهاز %1 قبل توقف البرنامج، فلم يسجل له أي وقت ويعاد إغلاقه</translation>
    </message>
    <message>
        <source>The end of station %1&apos;s time was not confirmed before the program stopped, so the end was sent to it again</source>
        <translation>لم يتأكد إنهاء وقت الجهاز %1 قبل توقف البرنامج، فأعيد إرسال الإنهاء إليه</translation>
    </message>
    <message>
        <source>Recount</source>
        <translation>إحتساب </translation>
    </message>
    <message>
        <source>Date</source>
        <translation>التاريخ</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>المجموع</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>بداية التشغيل</translation>
    </message>
    <message>
        <source>Run time</source>
        <translation>مدة التشغيل</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>المبلغ</translation>
    </message>
    <message>
        <source>Computer name</source>
        <translation>اسم الكومبيوتر</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>التقارير</translation>
    </message>
    <message>
        <source>From</source>
        <translation>من</translation>
    </message>
    <message>
        <source>To</source>
        <translation>إلى</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>عرض</translation>
    </message>
    <message>
        <source>Takings per day</source>
        <translation>المبالغ اليومية</translation>
    </message>
    <message>
        <source>By kind</source>
        <translation>حسب النوع</translation>
    </message>
    <message>
        <source>By station</source>
        <translation>حسب الجهاز</translation>
    </message>
    <message>
        <source>Takings by kind</source>
        <translation>المبالغ حسب النوع</translation>
    </message>
    <message>
        <source>Takings by station</source>
        <translation>المبالغ حسب الجهاز</translation>
    </message>
    <message>
        <source>Cafés:</source>
        <translation>المقاهي:</translation>
    </message>
    <message>
        <source>This café</source>
        <translation>هذا المقهى</translation>
    </message>
    <message>
        <source>All cafés</source>
        <translation>كل المقاهي</translation>
    </message>
    <message>
        <source>By café</source>
        <translation>حسب المقهى</translation>
    </message>
    <message>
        <source>Takings by café</source>
        <translation>المبالغ حسب المقهى</translation>
    </message>
    <message>
        <source>Café</source>
        <translation>المقهى</translation>
    </message>
    <message>
        <source>Reading head office...</source>
        <translation>قراءة المقر الرئيسي...</translation>
    </message>
    <message>
        <source>Head office could not be read: %1</source>
        <extracomment>%1: why, as the database says it.</extracomment>
        <translation>تعذرت قراءة المقر الرئيسي: %1</translation>
    </message>
    <message>
        <source>Events log</source>
        <translation>سجل الأحداث</translation>
    </message>
    <message>
        <source>Station:</source>
        <translation>الجهاز:</translation>
    </message>
    <message>
        <source>Event:</source>
        <translation>الحدث:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>الكل</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>تصدير CSV</translation>
    </message>
    <message>
        <source>Save PDF</source>
        <translation>حفظ PDF</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>حفظ باسم</translation>
    </message>
    <message>
        <source>Blocks</source>
        <translation>عدد الأوقات</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>الدقائق</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>الوقت</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>الجهاز</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>الحدث</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>ملاحظة</translation>
    </message>
    <message>
        <source>, </source>
        <translation>، </translation>
    </message>
    <message>
        <source>Total: %1, blocks: %2, minutes: %3</source>
        <extracomment>%1: the amount, %2: the blocks, %3: the minutes.</extracomment>
        <translation>المجموع: %1، عدد الأوقات: %2، الدقائق: %3</translation>
    </message>
    <message>
        <source>Days whose date could not be read: %1, amount %2</source>
        <extracomment>%1: the keys, %2: their amount.</extracomment>
        <translation>أيام لم يقرأ تاريخها: %1، المبلغ %2</translation>
    </message>
    <message numerus="yes">
        <source>Showing only the first %n events; choose a shorter range</source>
        <translation>
            <numerusform>عرض أول %n حدث فقط، اختر فترة أقصر</numerusform>
            <numerusform>عرض أول %n حدث فقط، اختر فترة أقصر</numerusform>
            <numerusform>عرض أول %n حدث فقط، اختر فترة أقصر</numerusform>
            <numerusform>عرض أول %n حدث فقط، اختر فترة أقصر</numerusform>
            <numerusform>عرض أول %n حدث فقط، اختر فترة أقصر</numerusform>
            <numerusform>عرض أول %n حدث فقط، اختر فترة أقصر</numerusform>
        </translation>
    </message>
    <message>
        <source>From %1 to %2</source>
        <extracomment>%1, %2: the first and the last day.</extracomment>
        <translation>من %1 إلى %2</translation>
    </message>
    <message>
        <source>The end date is before the start date</source>
        <translation>تاريخ النهاية قبل تاريخ البداية</translation>
    </message>
    <message>
        <source>The table has no rows</source>
        <translation>The table has no rows</translation>
    </message>
    <message>
        <source>Amount booked</source>
        <translation>تسجيل المبلغ</translation>
    </message>
    <message>
        <source>Booking failed</source>
        <translation>فشل تسجيل المبلغ</translation>
    </message>
    <message>
        <source>Time ended</source>
        <translation>انتهاء الوقت</translation>
    </message>
    <message>
        <source>Connection to the station lost</source>
        <translation>انقطاع الاتصال بالجهاز</translation>
    </message>
    <message>
        <source>Unconfirmed opening settled</source>
        <translation>حسم فتح غير مؤكد</translation>
    </message>
    <message>
        <source>Resumed after a restart</source>
        <translation>استئناف بعد إعادة التشغيل</translation>
    </message>
    <message>
        <source>Ended at start-up</source>
        <translation>انتهاء عند بدء التشغيل</translation>
    </message>
    <message>
        <source>Tariff changed</source>
        <translation>تغيير التعرفة</translation>
    </message>
    <message>
        <source>Totals recounted</source>
        <translation>إحتساب المجاميع</translation>
    </message>
    <message>
        <source>Cards created</source>
        <translation>إنشاء بطاقات</translation>
    </message>
    <message>
        <source>Card used</source>
        <translation>استخدام بطاقة</translation>
    </message>
    <message>
        <source>Too many wrong card numbers: this station must wait</source>
        <translation>أرقام بطاقات خاطئة كثيرة: على هذا الجهاز الانتظار</translation>
    </message>
    <message>
        <source>Card refused</source>
        <translation>رفض بطاقة</translation>
    </message>
    <message>
        <source>Card minutes returned</source>
        <translation>إرجاع دقائق البطاقة</translation>
    </message>
    <message>
        <source>Unused</source>
        <translation>غير مستخدمة</translation>
    </message>
    <message>
        <source>In use</source>
        <translation>قيد الاستخدام</translation>
    </message>
    <message>
        <source>Used up</source>
        <translation>مستهلكة</translation>
    </message>
    <message>
        <source>The number entered is greater than 1000 or less than 1</source>
        <translation>الرقم المدخل أكبر من 1000 أو أصغر من 1</translation>
    </message>
    <message>
        <source>Create new cards</source>
        <translation>إنشاء بطاقات جديدة</translation>
    </message>
    <message>
        <source>Number of new cards</source>
        <translation>عدد البطاقات الجديدة</translation>
    </message>
    <message>
        <source>Card category</source>
        <translation>فئة البطاقة</translation>
    </message>
    <message>
        <source>Quarter of an hour</source>
        <translation>ربع ساعة</translation>
    </message>
    <message>
        <source>Half an hour</source>
        <translation>نصف ساعة</translation>
    </message>
    <message>
        <source>Hour</source>
        <translation>ساعة</translation>
    </message>
    <message>
        <source>Two hours</source>
        <translation>ساعتان</translation>
    </message>
    <message>
        <source>Card kind</source>
        <translation>نوع البطاقة</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>طباعة</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>تسلسل</translation>
    </message>
    <message>
        <source>Card category/min</source>
        <translation>فئة البطاقة/د</translation>
    </message>
    <message>
        <source>Card state</source>
        <translation>وضع البطاقة</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>الزمن المتبقي </translation>
    </message>
    <message>
        <source>Price</source>
        <translation>الثمن</translation>
    </message>
    <message>
        <source>Date of use</source>
        <translation>تاريخ الإستخدام</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>المدة</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>الرقم</translation>
    </message>
    <message>
        <source>Card list</source>
        <translation>Card list</translation>
    </message>
    <message>
        <source>Save as PDF</source>
        <translation>Save as PDF</translation>
    </message>
    <message>
        <source>Printed </source>
        <translation>Printed </translation>
    </message>
    <message>
        <source>Page </source>
        <translation>Page </translation>
    </message>
    <message>
        <source>The card list has no cards</source>
        <translation>The card list has no cards</translation>
    </message>
    <message>
        <source>The card list could not be drawn</source>
        <translation>The card list could not be drawn</translation>
    </message>
    <message>
        <source>Cards</source>
        <translation>البطاقات</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>عرض:</translation>
    </message>
    <message>
        <source>Cards made</source>
        <translation>البطاقات المنشأة</translation>
    </message>
    <message>
        <source>Card minutes used</source>
        <translation>دقائق البطاقات المستهلكة</translation>
    </message>
    <message>
        <source>Minutes still on cards</source>
        <translation>الدقائق المتبقية على البطاقات</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>القيمة</translation>
    </message>
    <message>
        <source>Uses</source>
        <translation>مرات الاستخدام</translation>
    </message>
    <message>
        <source>Cards whose day of making is not known: %1</source>
        <extracomment>%1: how many cards.</extracomment>
        <translation>بطاقات تاريخ إنشائها غير معروف: %1</translation>
    </message>
    <message>
        <source>The card table could not be read: %1</source>
        <extracomment>%1: why, as the database says it.</extracomment>
        <translation>تعذرت قراءة جدول البطاقات: %1</translation>
    </message>
</context>
<context>
    <name>Setup</name>
    <message>
        <source>&quot;%1&quot; is not below &quot;%2&quot;</source>
        <translation>&quot;%1&quot; is not below &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Cannot read</source>
        <translation>Cannot read</translation>
    </message>
    <message>
        <source>Cannot open the folder</source>
        <translation>Cannot open the folder</translation>
    </message>
    <message>
        <source>Cannot create</source>
        <translation>Cannot create</translation>
    </message>
    <message>
        <source>Cannot write</source>
        <translation>Cannot write</translation>
    </message>
    <message>
        <source>No user &quot;%1&quot; on this computer (the account the server runs as)</source>
        <translation>No user &quot;%1&quot; on this computer (the account the server runs as)</translation>
    </message>
    <message>
        <source>stations&apos;</source>
        <translation>stations&apos;</translation>
    </message>
    <message>
        <source>The stations&apos; account must be neither root nor the account the server runs as: it would own the whole tree</source>
        <translation>The stations&apos; account must be neither root nor the account the server runs as: it would own the whole tree</translation>
    </message>
    <message>
        <source>counter&apos;s</source>
        <translation>counter&apos;s</translation>
    </message>
    <message>
        <source>No account for the stations (--account NAME)</source>
        <translation>No account for the stations (--account NAME)</translation>
    </message>
    <message>
        <source>No server user: the account QuendrixServer runs as (--server-user NAME)</source>
        <translation>No server user: the account QuendrixServer runs as (--server-user NAME)</translation>
    </message>
    <message>
        <source>Not a computer name: &quot;%1&quot;</source>
        <translation>Not a computer name: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>No user &quot;%1&quot; on this computer (the station user)</source>
        <translation>No user &quot;%1&quot; on this computer (the station user)</translation>
    </message>
    <message>
        <source>server&apos;s</source>
        <translation>server&apos;s</translation>
    </message>
    <message>
        <source>The station user and the server&apos;s account must differ: the owner of the command folder could change everything in it</source>
        <translation>The station user and the server&apos;s account must differ: the owner of the command folder could change everything in it</translation>
    </message>
    <message>
        <source>station&apos;s</source>
        <translation>station&apos;s</translation>
    </message>
    <message>
        <source>No account for the server (--account NAME, or the username of --smb-credentials FILE)</source>
        <translation>No account for the server (--account NAME, or the username of --smb-credentials FILE)</translation>
    </message>
    <message>
        <source>No station user: the account the service quendrix-stationd runs as (--station-user quendrix-station)</source>
        <translation>No station user: the account the service quendrix-stationd runs as (--station-user quendrix-station)</translation>
    </message>
    <message>
        <source>No user &quot;%1&quot; on this computer: Samba maps the %2 account to a user of the same name (adduser --system --group %1, then smbpasswd -a %1)</source>
        <translation>No user &quot;%1&quot; on this computer: Samba maps the %2 account to a user of the same name (adduser --system --group %1, then smbpasswd -a %1)</translation>
    </message>
    <message>
        <source>No group &quot;%1&quot; on this computer</source>
        <translation>No group &quot;%1&quot; on this computer</translation>
    </message>
    <message>
        <source>The %1 drive C folder must be given as an absolute path (--drive-c DIR)</source>
        <translation>The %1 drive C folder must be given as an absolute path (--drive-c DIR)</translation>
    </message>
    <message>
        <source>The %1 drive C must be a folder of its own (e.g. /var/lib/quendrix/C), never the root of the system: the share shows all of it</source>
        <translation>The %1 drive C must be a folder of its own (e.g. /var/lib/quendrix/C), never the root of the system: the share shows all of it</translation>
    </message>
    <message>
        <source>Not a user or group name: &quot;%1&quot;</source>
        <translation>Not a user or group name: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither a file nor a folder; the share holds no other kind</source>
        <translation>&quot;%1&quot; is neither a file nor a folder; the share holds no other kind</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is one of several names of a file (a hard link); the share keeps files of one name only</source>
        <translation>&quot;%1&quot; is one of several names of a file (a hard link); the share keeps files of one name only</translation>
    </message>
    <message>
        <source>Cannot give an owner to</source>
        <translation>Cannot give an owner to</translation>
    </message>
    <message>
        <source>Cannot set the mode of</source>
        <translation>Cannot set the mode of</translation>
    </message>
    <message>
        <source>--%1 is for %2 only.</source>
        <translation>--%1 is for %2 only.</translation>
    </message>
    <message>
        <source>&apos;server&apos; needs --drive-c DIR.</source>
        <translation>&apos;server&apos; needs --drive-c DIR.</translation>
    </message>
    <message>
        <source>&apos;station&apos; needs --net-root DIR and a NAME.</source>
        <translation>&apos;station&apos; needs --net-root DIR and a NAME.</translation>
    </message>
    <message>
        <source>&apos;head-office&apos; needs --url URL.</source>
        <translation>&apos;head-office&apos; needs --url URL.</translation>
    </message>
    <message>
        <source>Head office %1: %2</source>
        <translation>Head office %1: %2</translation>
    </message>
    <message>
        <source>Head office %1: schema quendrix version %2, roles quendrix_counter (insert only) and quendrix_reports (read).</source>
        <translation>Head office %1: schema quendrix version %2, roles quendrix_counter (insert only) and quendrix_reports (read).</translation>
    </message>
    <message>
        <source>Unknown mode &apos;%1&apos;.</source>
        <translation>Unknown mode &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>&apos;web-owner&apos; needs --name NAME.</source>
        <translation>&apos;web-owner&apos; needs --name NAME.</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Password: </translation>
    </message>
    <message>
        <source>No terminal to ask the password on: give --password-file FILE.</source>
        <translation>No terminal to ask the password on: give --password-file FILE.</translation>
    </message>
    <message>
        <source>Once more: </source>
        <translation>Once more: </translation>
    </message>
    <message>
        <source>The passwords differ.</source>
        <translation>The passwords differ.</translation>
    </message>
    <message>
        <source>Owner %1 may log in to the web page (%2).</source>
        <translation>Owner %1 may log in to the web page (%2).</translation>
    </message>
    <message>
        <source>--undo and --check do not go together.</source>
        <translation>--undo and --check do not go together.</translation>
    </message>
    <message>
        <source>%1 names %2</source>
        <translation>%1 names %2</translation>
    </message>
    <message>
        <source>run quendrix-setup station-lockdown</source>
        <translation>run quendrix-setup station-lockdown</translation>
    </message>
    <message>
        <source>%1 does not name %2</source>
        <translation>%1 does not name %2</translation>
    </message>
    <message>
        <source>remove the line %1 from it</source>
        <translation>remove the line %1 from it</translation>
    </message>
    <message>
        <source>run pam-auth-update --enable quendrix</source>
        <translation>run pam-auth-update --enable quendrix</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>not ok</source>
        <translation>not ok</translation>
    </message>
    <message>
        <source>&apos;station-lockdown&apos; needs --kiosk-user NAME.</source>
        <translation>&apos;station-lockdown&apos; needs --kiosk-user NAME.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes no NAME.</source>
        <translation>&apos;%1&apos; takes no NAME.</translation>
    </message>
    <message>
        <source>&apos;head-office-counter&apos; needs --url URL, --name ROLE and --cafe-id ID.</source>
        <translation>&apos;head-office-counter&apos; needs --url URL, --name ROLE and --cafe-id ID.</translation>
    </message>
    <message>
        <source>Head office %1: role %2 sends for café %3 only.</source>
        <translation>Head office %1: role %2 sends for café %3 only.</translation>
    </message>
    <message>
        <source>Say &apos;server&apos;, &apos;station&apos;, &apos;station-share&apos;, &apos;server-share&apos;, &apos;head-office&apos;, &apos;head-office-counter&apos;, &apos;web-owner&apos; or &apos;station-lockdown&apos;.</source>
        <translation>Say &apos;server&apos;, &apos;station&apos;, &apos;station-share&apos;, &apos;server-share&apos;, &apos;head-office&apos;, &apos;head-office-counter&apos;, &apos;web-owner&apos; or &apos;station-lockdown&apos;.</translation>
    </message>
    <message>
        <source>The Samba password file &quot;%1&quot; is not there</source>
        <translation>The Samba password file &quot;%1&quot; is not there</translation>
    </message>
    <message>
        <source>The Samba password file &quot;%1&quot; may be read by others; make it readable by its owner only (chmod 600)</source>
        <translation>The Samba password file &quot;%1&quot; may be read by others; make it readable by its owner only (chmod 600)</translation>
    </message>
    <message>
        <source>The Samba password file &quot;%1&quot; cannot be read: %2</source>
        <translation>The Samba password file &quot;%1&quot; cannot be read: %2</translation>
    </message>
    <message>
        <source>The Samba password file &quot;%1&quot; holds no password on its first line</source>
        <translation>The Samba password file &quot;%1&quot; holds no password on its first line</translation>
    </message>
    <message>
        <source>The customers&apos; account cannot be &quot;%1&quot;</source>
        <translation>The customers&apos; account cannot be &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a computer name (--server NAME)</source>
        <translation>&quot;%1&quot; is not a computer name (--server NAME)</translation>
    </message>
    <message>
        <source>run quendrix-setup station</source>
        <translation>run quendrix-setup station</translation>
    </message>
    <message>
        <source>the customers&apos; account %1</source>
        <translation>the customers&apos; account %1</translation>
    </message>
    <message>
        <source>the service&apos;s account %1</source>
        <translation>the service&apos;s account %1</translation>
    </message>
    <message>
        <source>reinstall quendrix-station</source>
        <translation>reinstall quendrix-station</translation>
    </message>
    <message>
        <source>the server&apos;s Samba account %1</source>
        <translation>the server&apos;s Samba account %1</translation>
    </message>
    <message>
        <source>%1 has a Samba password</source>
        <translation>%1 has a Samba password</translation>
    </message>
    <message>
        <source>run quendrix-setup station with --smb-password-file</source>
        <translation>run quendrix-setup station with --smb-password-file</translation>
    </message>
    <message>
        <source>%1 as the station needs it</source>
        <translation>%1 as the station needs it</translation>
    </message>
    <message>
        <source>%1 calls the PAM module pam_qstation.so</source>
        <translation>%1 calls the PAM module pam_qstation.so</translation>
    </message>
    <message>
        <source>%1 calls the PAM module pam_qstation.so (a fresh home at each login)</source>
        <translation>%1 calls the PAM module pam_qstation.so (a fresh home at each login)</translation>
    </message>
    <message>
        <source>%1 calls the PAM module pam_qstation.so (a card typed at the greeter)</source>
        <translation>%1 calls the PAM module pam_qstation.so (a card typed at the greeter)</translation>
    </message>
    <message>
        <source>registered with the counter %1</source>
        <translation>registered with the counter %1</translation>
    </message>
    <message>
        <source>run quendrix-setup station --server NAME</source>
        <translation>run quendrix-setup station --server NAME</translation>
    </message>
    <message>
        <source>not run (--root): %1</source>
        <translation>not run (--root): %1</translation>
    </message>
    <message>
        <source>&apos;station&apos; needs --server NAME, --kiosk-user NAME and --smb-password-file FILE (or NAMEs and --net-root DIR for the counter&apos;s client folders).</source>
        <translation>&apos;station&apos; needs --server NAME, --kiosk-user NAME and --smb-password-file FILE (or NAMEs and --net-root DIR for the counter&apos;s client folders).</translation>
    </message>
    <message>
        <source>not done (--root): the owners and modes of %1</source>
        <translation>not done (--root): the owners and modes of %1</translation>
    </message>
    <message>
        <source>--%1 sets this station up and takes no NAME (NAMEs make the counter&apos;s client folders).</source>
        <translation>--%1 sets this station up and takes no NAME (NAMEs make the counter&apos;s client folders).</translation>
    </message>
</context>
<context>
    <name>Station</name>
    <message>
        <source>This computer is locked</source>
        <translation>هذا الجهاز مقفل</translation>
    </message>
    <message>
        <source>Please see the cashier to unlock the computer</source>
        <translation>الرجاء مراجعة المحاسب لفتح الجهاز</translation>
    </message>
    <message>
        <source>This computer is locked. Please see the cashier to unlock it.</source>
        <translation>هذا الجهاز مقفل. الرجاء مراجعة المحاسب لفتحه.</translation>
    </message>
    <message>
        <source>Card number: </source>
        <translation>رقم البطاقة: </translation>
    </message>
    <message>
        <source>Unknown card number</source>
        <translation>رقم البطاقة غير معروف</translation>
    </message>
    <message>
        <source>This card is used up</source>
        <translation>هذه البطاقة مستهلكة</translation>
    </message>
    <message>
        <source>This card is in use on another computer</source>
        <translation>هذه البطاقة قيد الاستخدام على جهاز آخر</translation>
    </message>
    <message>
        <source>Too many wrong numbers. Try again in %1 seconds.</source>
        <translation>أرقام خاطئة كثيرة. حاول مرة أخرى بعد %1 ثانية.</translation>
    </message>
    <message>
        <source>The cashier&apos;s computer does not answer. Please try again.</source>
        <translation>جهاز المحاسب لا يجيب. الرجاء المحاولة مرة أخرى.</translation>
    </message>
    <message>
        <source>This computer cannot take a card now. Please see the cashier.</source>
        <translation>لا يمكن لهذا الجهاز قبول بطاقة الآن. الرجاء مراجعة المحاسب.</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>الوقت المتبقي</translation>
    </message>
    <message>
        <source>Five minutes left</source>
        <translation>بقيت خمس دقائق</translation>
    </message>
    <message>
        <source>One minute left</source>
        <translation>بقيت دقيقة واحدة</translation>
    </message>
    <message>
        <source>The computer could not be shut down</source>
        <translation>تعذر إيقاف تشغيل الجهاز</translation>
    </message>
    <message>
        <source>Could not log off</source>
        <translation>تعذر تسجيل الخروج</translation>
    </message>
    <message>
        <source>The server&apos;s order could not be carried out: the command file cannot be written</source>
        <translation>تعذر تنفيذ أمر المخدم: لا يمكن الكتابة في ملف الأوامر</translation>
    </message>
</context>
<context>
    <name>Web</name>
    <message>
        <source>Cannot read the owners file %1: %2</source>
        <translation>تعذرت قراءة ملف المالكين %1: %2</translation>
    </message>
    <message>
        <source>The owners file %1 may be read by others; make it 0600.</source>
        <translation>ملف المالكين %1 يقرؤه غير صاحبه؛ اجعل أذوناته 0600.</translation>
    </message>
    <message>
        <source>The owners file %1 is too long.</source>
        <translation>ملف المالكين %1 طويل جدا.</translation>
    </message>
    <message>
        <source>An owner&apos;s name is 1 to 64 letters, digits or . _ - @.</source>
        <translation>اسم المالك من 1 إلى 64 حرفا أو رقما أو . _ - @.</translation>
    </message>
    <message>
        <source>A password is 8 to 1024 bytes long.</source>
        <translation>كلمة المرور من 8 إلى 1024 بايت.</translation>
    </message>
    <message>
        <source>libsodium could not start.</source>
        <translation>تعذر تشغيل libsodium.</translation>
    </message>
    <message>
        <source>Not enough memory to hash the password.</source>
        <translation>لا تكفي الذاكرة لتجزئة كلمة المرور.</translation>
    </message>
    <message>
        <source>Cannot write the owners file %1: %2</source>
        <translation>تعذرت كتابة ملف المالكين %1: %2</translation>
    </message>
    <message>
        <source>Cannot give the owners file %1 to its folder&apos;s owner.</source>
        <translation>تعذر جعل ملف المالكين %1 ملكا لصاحب مجلده.</translation>
    </message>
    <message>
        <source>The request was refused.</source>
        <translation>رُفض الطلب.</translation>
    </message>
    <message>
        <source>A range is at most ten years.</source>
        <translation>الفترة عشر سنوات على الأكثر.</translation>
    </message>
    <message>
        <source>Cannot read the certificate %1: %2</source>
        <translation>تعذرت قراءة الشهادة %1: %2</translation>
    </message>
    <message>
        <source>Cannot read the key %1: %2</source>
        <translation>تعذرت قراءة المفتاح %1: %2</translation>
    </message>
    <message>
        <source>No PEM certificate in %1.</source>
        <translation>لا شهادة PEM في %1.</translation>
    </message>
    <message>
        <source>No PEM key (EC or RSA) in %1.</source>
        <translation>لا مفتاح PEM (EC أو RSA) في %1.</translation>
    </message>
    <message>
        <source>Takings</source>
        <translation>المداخيل</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>الأحداث</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>خروج</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>الفترة</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>اليوم</translation>
    </message>
    <message>
        <source>This week</source>
        <translation>هذا الأسبوع</translation>
    </message>
    <message>
        <source>This month</source>
        <translation>هذا الشهر</translation>
    </message>
    <message>
        <source>From – to</source>
        <translation>من – إلى</translation>
    </message>
    <message>
        <source>From</source>
        <translation>من</translation>
    </message>
    <message>
        <source>To</source>
        <translation>إلى</translation>
    </message>
    <message>
        <source>All</source>
        <translation>الكل</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>عرض</translation>
    </message>
    <message>
        <source>From %1 to %2</source>
        <translation>من %1 إلى %2</translation>
    </message>
    <message>
        <source>Stations running now</source>
        <translation>الأجهزة العاملة الآن</translation>
    </message>
    <message>
        <source>No station is running.</source>
        <translation>لا يعمل أي جهاز.</translation>
    </message>
    <message>
        <source>Since</source>
        <translation>منذ</translation>
    </message>
    <message>
        <source>Until</source>
        <translation>حتى</translation>
    </message>
    <message>
        <source>Only the first events are shown: choose a shorter range or a café.</source>
        <translation>تُعرض الأحداث الأولى فقط: اختر فترة أقصر أو مقهى واحدا.</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>دخول</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>الاسم</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>كلمة المرور</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>رجوع</translation>
    </message>
    <message>
        <source>There is no such page.</source>
        <translation>لا توجد هذه الصفحة.</translation>
    </message>
    <message>
        <source>Not allowed here.</source>
        <translation>غير مسموح هنا.</translation>
    </message>
    <message>
        <source>Wrong name or password.</source>
        <translation>الاسم أو كلمة المرور غير صحيحة.</translation>
    </message>
    <message>
        <source>Too many failed logins. Try again in a quarter of an hour.</source>
        <translation>محاولات دخول فاشلة كثيرة. أعد المحاولة بعد ربع ساعة.</translation>
    </message>
    <message>
        <source>Logging in is not possible now.</source>
        <translation>الدخول غير ممكن الآن.</translation>
    </message>
    <message>
        <source>Head office cannot be read now.</source>
        <translation>تتعذر قراءة المقر الرئيسي الآن.</translation>
    </message>
</context>
</TS>
